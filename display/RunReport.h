#pragma once

#include <string>
#include <vector>

#include "ReportPages.h"

namespace sonotime {

struct Run;

// The printed report of a run: the heading names the document (or recording) and the run, the
// header lists the run's start, length and every setting it was measured with (the runs table's
// columns), then comes the run's table (crossings, or the gates table of a two-gate run) with
// every row, times to the microsecond, the results of its experiment (but for the plain gate)
// and any further tables (results) after it.
ReportContent RunReportContent(const std::string& document, const Run& run,
                               std::vector<ReportTable> moreTables = {});

}  // namespace sonotime
