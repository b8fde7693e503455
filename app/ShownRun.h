#pragma once

#include <QString>
#include <optional>

#include "CrossingSnapshot.h"
#include "ExperimentResults.h"
#include "Run.h"

namespace sonotime {

// The run the window shows, as the classroom's views name it; `run` is read at once, never kept.
struct ShownRun {
    int number = 0;  // 0 without a run
    QString label;   // its line in the run list
    const Run* run = nullptr;
    bool finished = false;
};

// The results of the shown run's experiment from `tables` (the shown tables), or nothing
// without a run. A run with two gates has its results from the pairs, which these views do not
// show: nothing either.
std::optional<ExperimentResults> ResultsOf(const ShownRun& shown, const CrossingSnapshot& tables);

}  // namespace sonotime
