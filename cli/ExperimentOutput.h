#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "AcquisitionSettings.h"
#include "CrossingUncertainty.h"
#include "ExperimentResults.h"
#include "SoundGap.h"

namespace sonotime {

class MeasurementEngine;
struct TwoGateMeasurement;
struct MeasurementOptions;

// How sure each of the crossing times is that a detector with `threshold` and `hysteresis`
// found in the sound at `path`, reduced again as `settings` say from the gate's `channel`, with
// the gaps a live run lost put back. Empty, with the reason on `err` as a warning, when the
// sound cannot be read.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const AcquisitionSettings& settings, InputChannel channel,
    std::span<const SoundGap> gaps, double threshold, double hysteresis,
    std::span<const double> entryTimes, std::span<const double> exitTimes, std::FILE* err);
// The same for the crossings in one gate's `engine`, on the settings' channel.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(const std::string& path,
                                                                const AcquisitionSettings& settings,
                                                                std::span<const SoundGap> gaps,
                                                                const MeasurementEngine& engine,
                                                                std::FILE* err);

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
