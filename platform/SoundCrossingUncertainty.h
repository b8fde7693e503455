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
class ReducedValues;

// How sure each of the crossing times is that a detector with `threshold` and `hysteresis`
// found in the sound at `path`, reduced again as `settings` say from the gate's `channel`, with
// the gaps a live run lost put back. Empty, with why in `failure`, when the sound cannot be read.
// `kept`: the values that reduction gives, already at hand (the shown run's), which are read
// in place of the sound (an hour of sound takes a second to reduce and 300 MB to hold).
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, InputChannel channel,
    std::span<const SoundGap> gaps, double threshold, double hysteresis,
    std::span<const double> entryTimes, std::span<const double> exitTimes, std::string& failure,
    const ReducedValues* kept = nullptr);
// One gate's detector band and the crossing times it found.
struct GateCrossings {
    double threshold = 0.0;
    double hysteresis = 0.0;
    std::span<const double> entryTimes;
    std::span<const double> exitTimes;
};
// The same for both gates of a run with two (gate A on the left channel, gate B on the right),
// the sound read and decoded once for both. The values it reduces to go to a scratch file in
// `scratchFolder` where one is given.
struct BothGatesUncertainty {
    CrossingUncertainty a;
    CrossingUncertainty b;
};
std::optional<BothGatesUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, std::span<const SoundGap> gaps,
    const GateCrossings& gateA, const GateCrossings& gateB, std::string& failure,
    const std::string& scratchFolder = {});
// The same for every crossing in one gate's `engine` (its detector's band), on the settings'
// channel. Takes the engine's lock.
std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, std::span<const SoundGap> gaps,
    const MeasurementEngine& engine, std::string& failure, const ReducedValues* kept = nullptr);

}  // namespace sonotime
