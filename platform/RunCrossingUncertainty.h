#pragma once

#include <optional>
#include <string>

#include "Run.h"

namespace sonotime {

// How sure each of a run's crossing times is, read from its sound with the run's settings for the
// crossings its tables hold (both gates from one reading of a run with two), as the run's
// crossingUncertainty holds it. Empty, with why in `failure`, when the run has no whole sound at
// hand or it cannot be read. The values a two-gate run's sound reduces to go to a scratch file in
// `scratchFolder` where one is given.
std::optional<KnownCrossingUncertainty> CrossingUncertaintyOfRun(
    const Run& run, std::string& failure, const std::string& scratchFolder = {});

}  // namespace sonotime
