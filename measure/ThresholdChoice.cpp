#include "ThresholdChoice.h"

#include <cstdio>

namespace sonotime {

DetectorBand BandBetween(const SignalLevels& levels) {
    return DetectorBand{(levels.low + levels.high) / 2,
                        DetectorBand::LevelsHysteresisFraction * (levels.high - levels.low)};
}

AutoThresholdChoice ChooseAutoThreshold(double lowest, double highest,
                                        const std::optional<SignalLevels>& levels) {
    AutoThresholdChoice choice;
    choice.levels = levels;
    // The weighted sum of the extremes is halved: the threshold sits at
    // 0.3 x max + 0.2 x min, not 60 % of the way from min to max.
    choice.band.threshold = (0.6 * highest + 0.4 * lowest) / 2;
    choice.band.hysteresis = (highest - lowest) / 100;
    // A value at the band's lower edge counts as inside, one at its upper edge as
    // high: the detector sees both levels only if the values go below the one and
    // reach the other.
    const bool valuesReachBothSides = lowest < choice.band.threshold - choice.band.hysteresis &&
                                      choice.band.threshold + choice.band.hysteresis <= highest;
    if (!valuesReachBothSides && levels) {
        choice.band = BandBetween(*levels);
        choice.fromLevels = true;
    }
    choice.beamLowersSignal = levels && levels->lowCount < levels->highCount;
    return choice;
}

std::string AutoThresholdNote(const AutoThresholdChoice& choice) {
    char text[200];
    int length = std::snprintf(text, sizeof text, "Threshold %.4g, hysteresis %.4g",
                               choice.band.threshold, choice.band.hysteresis);
    if (choice.fromLevels) {
        length += std::snprintf(text + length, sizeof text - length,
                                ", between the signal's levels %.4g and %.4g", choice.levels->low,
                                choice.levels->high);
    }
    std::string note(text);
    if (choice.beamLowersSignal) {
        note += ". The beam lowers the signal: \"Invert amplitude\" times the passages";
    }
    return note;
}

}  // namespace sonotime
