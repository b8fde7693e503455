#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "AcquisitionSettings.h"
#include "CrossingUncertainty.h"
#include "ExperimentResults.h"
#include "SoundCrossingUncertainty.h"
#include "SoundGap.h"

namespace sonotime {

class MeasurementEngine;
struct TwoGateMeasurement;
struct MeasurementOptions;

// How sure each crossing time is, from the sound at `path` (see the platform's
// CrossingUncertaintyFromSound); when the sound cannot be read, a warning on `err` says that
// the crossings' part is left out, and the result is empty.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(const std::string& path,
                                                                const AcquisitionSettings& settings,
                                                                std::span<const SoundGap> gaps,
                                                                const MeasurementEngine& engine,
                                                                std::FILE* err);

// Both gates' of a two-gate measurement, the sound read once for both (its values in a scratch
// file of `scratchFolder` where one is given); the same warning when it cannot be read.
std::optional<BothGatesUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const AcquisitionSettings& settings, std::span<const SoundGap> gaps,
    const TwoGateMeasurement& gates, std::FILE* err, const std::string& scratchFolder = {});

// The experiment's results of one gate (`crossings` may be null).
ExperimentResults ExperimentResultsOf(const MeasurementEngine& engine,
                                      const MeasurementOptions& options,
                                      const CrossingUncertainty* crossings);
// The same for two gates, with the crossings of gate A and gate B.
ExperimentResults TwoGateExperimentResultsOf(const TwoGateMeasurement& gates,
                                             const MeasurementOptions& options,
                                             const CrossingUncertainty* crossingsA,
                                             const CrossingUncertainty* crossingsB);
// Prints them as the options' format says. Returns the exit code.
int PrintExperimentResults(const ExperimentResults& results, const MeasurementOptions& options,
                           std::FILE* out, std::FILE* err);

}  // namespace sonotime
