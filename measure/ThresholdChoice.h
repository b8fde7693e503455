#pragma once

#include <optional>
#include <string>

#include "SignalLevelFinder.h"

namespace sonotime {

// The detector's level and the half-width of its dead band.
struct DetectorBand {
    // Half-width of the band between two levels, as a fraction of their distance.
    static constexpr double LevelsHysteresisFraction = 0.05;

    double threshold = 0.0;
    double hysteresis = 0.0;
};

// The threshold midway between the signal's two levels, with a dead band of a small
// fraction of their distance on either side.
DetectorBand BandBetween(const SignalLevels& levels);

// What "Auto adjust threshold" chose from the recorded values.
struct AutoThresholdChoice {
    DetectorBand band;
    // The signal's two levels, when it has two.
    std::optional<SignalLevels> levels;
    // The band from the extremes left the signal on one side of it, so it lies
    // between the two levels instead.
    bool fromLevels = false;
    // The signal spends less time at its lower level: the blocked beam lowers it,
    // and passages are timed only once the amplitude is inverted.
    bool beamLowersSignal = false;
};

// The threshold at 0.3 x max + 0.2 x min with a dead band of 1 % of the range,
// kept whenever the values reach both sides of that band; otherwise, when the
// values have two levels, the band between them. `lowest` and `highest` are the
// extremes of the values, `levels` their two levels if any.
AutoThresholdChoice ChooseAutoThreshold(double lowest, double highest,
                                        const std::optional<SignalLevels>& levels);

// The status bar's line for a choice, e.g. "Threshold 5000, hysteresis 100, between
// the signal's levels 4000 and 6000", with a hint to "Invert amplitude" when the
// beam lowers the signal.
std::string AutoThresholdNote(const AutoThresholdChoice& choice);

}  // namespace sonotime
