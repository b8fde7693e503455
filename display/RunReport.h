#pragma once

#include <string>
#include <vector>

#include "ReportPages.h"

namespace sonotime {

struct Run;
struct ExperimentResults;

// The printed report of a run: the heading names the document (or recording) and the run, the
// header lists the run's start, length and every setting it was measured with (the runs table's
// columns), then comes the run's table (crossings, or the gates table of a two-gate run) with
// every row, times to the microsecond, the results of its experiment (but for the plain gate)
// and any further tables (results) after it.
ReportContent RunReportContent(const std::string& document, const Run& run,
                               std::vector<ReportTable> moreTables = {});

// The results of a run's experiment from its tables, its parameters and its passages left out
// (without the crossing times' own part, which needs its sound).
ExperimentResults ExperimentResultsOf(const Run& run);

}  // namespace sonotime
