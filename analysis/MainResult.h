#pragma once

#include <optional>
#include <string_view>

#include "ExperimentResults.h"
#include "RunsFit.h"

namespace sonotime {

// The quantity a run of `experiment` is about, the one a series of runs is plotted by: the speed
// v through a gate, a pendulum's period, a picket fence's or pulley's acceleration a, and the
// time tAB from gate A to gate B.
std::string_view MainQuantityOf(Experiment experiment);

// The run's main result among `results` (with or without a value), or null when its
// experiment gives none. A pendulum's is T0, the period of a small swing, when its amplitude
// is given.
const ExperimentResults::Result* MainResultOf(const ExperimentResults& results);

// One run as the fit over runs takes it: its number, its value of the varied quantity, whether
// the graph leaves it out, and its main result ± uncertainty from `results`. A result without a
// value gives none, so that the fit says "no result"; an uncertainty of 0 (none known) gives none.
RunPoint RunPointOf(int run, const std::optional<Measured>& value, bool leftOut,
                    const ExperimentResults& results);

}  // namespace sonotime
