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
// and any further tables (results) after it, and last the results plot of an experiment with
// one. `results` are the results as the caller computed them (with the crossing times' own
// part, from the sound); without them they are computed from the run.
ReportContent RunReportContent(const std::string& document, const Run& run,
                               std::vector<ReportTable> moreTables = {},
                               const ExperimentResults* results = nullptr);

}  // namespace sonotime
