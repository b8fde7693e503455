#pragma once

#include <span>
#include <vector>

#include "DrawRunsPlot.h"
#include "ReportPages.h"

namespace sonotime {

struct Run;
struct VariedQuantity;

// The graph of `runs`' main results against the document's varied quantity with `law` fitted,
// as the window, the report and the command line draw it: the runs as the fit takes them, and
// the result's name and unit from the first run in the graph.
RunsGraph RunsGraphOf(std::span<const Run> runs, const VariedQuantity& quantity, RunsLaw law);

// What the report prints of the results over runs after the shown run's tables: the table of
// the runs' values and results, the fit's table, and the graph on a page of its own.
void AddRunsToReport(ReportContent& content, std::span<const Run> runs,
                     const VariedQuantity& quantity, RunsLaw law);

}  // namespace sonotime
