#pragma once

#include <optional>
#include <span>
#include <string>

#include "CrossingUncertainty.h"
#include "InputChannel.h"
#include "RunSettings.h"
#include "SoundGap.h"

namespace sonotime {

class MeasurementEngine;

// How sure each of the crossing times is that a detector with `threshold` and `hysteresis`
// found in the sound at `path`, reduced again as `settings` say from the gate's `channel`, with
// the gaps a live run lost put back. Empty, with why in `failure`, when the sound cannot be read.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, InputChannel channel,
    std::span<const SoundGap> gaps, double threshold, double hysteresis,
    std::span<const double> entryTimes, std::span<const double> exitTimes, std::string& failure);
// The same for every crossing in one gate's `engine` (its detector's band), on the settings'
// channel. Takes the engine's lock.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(const std::string& path,
                                                                const RunSettings& settings,
                                                                std::span<const SoundGap> gaps,
                                                                const MeasurementEngine& engine,
                                                                std::string& failure);

}  // namespace sonotime
