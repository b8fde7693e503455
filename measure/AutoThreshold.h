#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "SignalLevelFinder.h"

namespace sonotime {

// The detector's level and the half-width of its dead band.
struct DetectorBand {
    // Half-width of the band between two levels, as a fraction of their distance.
    static constexpr double LevelsHysteresisFraction = 0.05;
    // The band is at least this many spreads of the noisier level wide on either side of the
    // threshold, so that noise on an edge never crosses it twice.
    static constexpr double NoiseHysteresisSpreads = 3.0;
    // Each edge of the band lies at least this many spreads of the nearer level away from it:
    // a threshold any closer would be crossed by the noise of a beam that stays as it is.
    static constexpr double ClearanceSpreads = 3.0;

    double threshold = 0.0;
    double hysteresis = 0.0;
};

// What the automatic threshold chose from a signal's values: the one rule of the window's
// "Auto adjust threshold" and of `sonotime-cli analyze --auto-threshold`.
struct AutoThresholdChoice {
    enum class Outcome {
        Band,         // `band` lies between the signal's two levels, clear of their noise
        NoValues,     // nothing to look at
        AllAlike,     // every value is the same
        WithinNoise,  // what looked like two levels is the noise around one
    };
    Outcome outcome = Outcome::NoValues;
    DetectorBand band;  // with Outcome::Band
    // The signal's two levels, when its values form two clusters.
    std::optional<SignalLevels> levels;
    // The signal spends less time at its lower level: the blocked beam lowers it,
    // and passages are timed only once the amplitude is inverted.
    bool beamLowersSignal = false;

    bool Found() const { return outcome == Outcome::Band; }
};

// The threshold midway between the signal's two levels, with a dead band of a small fraction of
// their distance on either side, widened where the levels are noisy; refused when the band
// would not clear the noise of both levels (a signal without passages, whose noise alone was
// split in two). `valueCount` tells no values from values all alike when there are no levels.
AutoThresholdChoice ChooseAutoThreshold(const std::optional<SignalLevels>& levels,
                                        std::int64_t valueCount);

// The rule over each of `Sets` sets of values that `forEachValue` visits together (the gates of
// one recording, read once a pass): it is called twice, each time with a function take(k, value)
// to hand every value of set k to, in the same order both times.
template <std::size_t Sets, class ForEachValue>
std::array<AutoThresholdChoice, Sets> AutoThresholdOverEach(ForEachValue forEachValue) {
    std::array<SignalLevelFinder, Sets> finders;
    std::array<std::int64_t, Sets> counts{};
    forEachValue([&](std::size_t set, double value) {
        finders[set].AddToRange(value);
        ++counts[set];
    });
    forEachValue([&](std::size_t set, double value) { finders[set].AddToHistogram(value); });
    std::array<AutoThresholdChoice, Sets> choices;
    for (std::size_t set = 0; set < Sets; ++set) {
        choices[set] = ChooseAutoThreshold(finders[set].Levels(), counts[set]);
    }
    return choices;
}

// The rule over the values that `forEachValue` visits: it is called twice, each time with a
// function to hand every value to, in the same order both times.
template <class ForEachValue>
AutoThresholdChoice AutoThresholdOver(ForEachValue forEachValue) {
    return AutoThresholdOverEach<1>(
        [&](auto take) { forEachValue([&](double value) { take(0, value); }); })[0];
}

// Why no band was chosen, as the end of a sentence about the values: "they are all alike".
// Empty for a band.
std::string AutoThresholdRefusal(const AutoThresholdChoice& choice);

// The status bar's line for a choice, e.g. "Threshold 5000, hysteresis 100, between the signal's
// levels 4000 and 6000", with a hint to "Invert amplitude" when the beam lowers the signal; or
// why nothing changed.
std::string AutoThresholdNote(const AutoThresholdChoice& choice);

}  // namespace sonotime
