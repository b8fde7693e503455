/*
 * Turns the two levels found in a signal into a threshold with a dead band, or into the reason why
 * there is none, and words the result for the user. ChooseAutoThreshold settles the outcome, and
 * the two text functions switch on it. The band is filled in only for the Band outcome and
 * otherwise keeps its zeros.
 */
#include "AutoThreshold.h"

#include <algorithm>
#include <cstdio>

namespace sonotime {

AutoThresholdChoice ChooseAutoThreshold(const std::optional<SignalLevels>& levels,
                                        std::int64_t valueCount) {
    AutoThresholdChoice choice;
    choice.levels = levels;
    if (!levels) {
        // Without two levels the count alone separates the cases: 0 values give NoValues, 1 or
        // more give AllAlike.
        choice.outcome = valueCount > 0 ? AutoThresholdChoice::Outcome::AllAlike
                                        : AutoThresholdChoice::Outcome::NoValues;
        return choice;
    }
    // Equal counts leave this false. It is set before the noise test, so a WithinNoise choice
    // carries it too.
    choice.beamLowersSignal = levels->lowCount < levels->highCount;
    const double distance = levels->high - levels->low;
    const double noisier = std::max(levels->lowSpread, levels->highSpread);
    DetectorBand band;
    band.threshold = (levels->low + levels->high) / 2;
    // Levels 4000 and 6000 with spreads of 10 give max(100, 30) = 100: the band 4900 to 5100
    // clears 4030 and 5970. Spreads of 200 give 600: the lower edge 4400 is short of 4600, so the
    // band is refused.
    band.hysteresis = std::max(DetectorBand::LevelsHysteresisFraction * distance,
                               DetectorBand::NoiseHysteresisSpreads * noisier);
    const bool clearOfLow = band.threshold - band.hysteresis >=
                            levels->low + DetectorBand::ClearanceSpreads * levels->lowSpread;
    const bool clearOfHigh = band.threshold + band.hysteresis <=
                             levels->high - DetectorBand::ClearanceSpreads * levels->highSpread;
    if (!clearOfLow || !clearOfHigh) {
        choice.outcome = AutoThresholdChoice::Outcome::WithinNoise;
        return choice;
    }
    choice.outcome = AutoThresholdChoice::Outcome::Band;
    choice.band = band;
    return choice;
}

std::string AutoThresholdRefusal(const AutoThresholdChoice& choice) {
    switch (choice.outcome) {
        case AutoThresholdChoice::Outcome::Band:
            return {};
        case AutoThresholdChoice::Outcome::NoValues:
            return "there are no values";
        case AutoThresholdChoice::Outcome::AllAlike:
            return "its values are all alike";
        case AutoThresholdChoice::Outcome::WithinNoise:
            return "its values are noise around one level, with no second level clear of it";
    }
    return {};
}

std::string AutoThresholdNote(const AutoThresholdChoice& choice) {
    switch (choice.outcome) {
        case AutoThresholdChoice::Outcome::Band:
            break;
        case AutoThresholdChoice::Outcome::NoValues:
            return "Threshold and hysteresis stay as they were: nothing has been measured";
        case AutoThresholdChoice::Outcome::AllAlike:
            return "Threshold and hysteresis stay as they were: the values are all alike";
        case AutoThresholdChoice::Outcome::WithinNoise:
            return "Threshold and hysteresis stay as they were: the values are noise around one "
                   "level, with no second level clear of it";
    }
    // Only Band gets here, and ChooseAutoThreshold sets it only when levels are present, which the
    // dereferences below rely on.
    char text[200];
    std::snprintf(text, sizeof text,
                  "Threshold %.4g, hysteresis %.4g, between the signal's levels %.4g and %.4g",
                  choice.band.threshold, choice.band.hysteresis, choice.levels->low,
                  choice.levels->high);
    std::string note(text);
    if (choice.beamLowersSignal) {
        note += ". The beam lowers the signal: \"Invert amplitude\" times the passages";
    }
    return note;
}

}  // namespace sonotime
