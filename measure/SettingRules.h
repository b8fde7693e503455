#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "AcquisitionSettings.h"
#include "DetectorSettings.h"
#include "RecordingRate.h"

namespace sonotime {

// The range a setting may take, with the words that name it. The options dialog, sonotime-cli's
// options and the document reader refuse a value outside it, so a run read from a file holds no
// setting a user could not have chosen.
template <class T>
struct SettingRule {
    std::string_view what;  // "decimation", "flag length"
    T min;
    T max;

    // False for NaN too.
    constexpr bool Holds(T value) const { return value >= min && value <= max; }
    // "4 to 441", "0.0001 to 10": whole numbers in full, others as %g writes them.
    std::string RangeText() const { return Text(min) + " to " + Text(max); }
    static std::string Text(T value) {
        if constexpr (std::is_integral_v<T>) {
            return std::to_string(value);
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
            return text;
        }
    }
};

namespace SettingRules {

inline constexpr SettingRule<std::int64_t> Decimation{
    "decimation", AcquisitionSettings::MinDecimation, AcquisitionSettings::MaxDecimation};
inline constexpr SettingRule<std::int64_t> Averages{
    "number of averages", AcquisitionSettings::MinAverages, AcquisitionSettings::MaxAverages};
inline constexpr SettingRule<double> Threshold{"threshold", DetectorSettings::MinThreshold,
                                               DetectorSettings::MaxThreshold};
inline constexpr SettingRule<double> Hysteresis{"hysteresis", DetectorSettings::MinHysteresis,
                                                DetectorSettings::MaxHysteresis};
inline constexpr SettingRule<double> FlagLength{"flag length", DetectorSettings::MinFlagLength,
                                                DetectorSettings::MaxFlagLength};
inline constexpr SettingRule<double> GateDistance{
    "gate distance", DetectorSettings::MinGateDistance, DetectorSettings::MaxGateDistance};
// A run's rate: the sound card's, or a recording's own.
inline constexpr SettingRule<std::int64_t> SampleRate{"sample rate", MinRecordingSampleRate,
                                                      MaxRecordingSampleRate};
inline constexpr SettingRule<std::int64_t> Gates{"number of gates", 1, 2};
inline constexpr SettingRule<double> ClockPpm{"clock correction", -AcquisitionSettings::MaxClockPpm,
                                              AcquisitionSettings::MaxClockPpm};
inline constexpr SettingRule<double> ClockPpmUncertainty{
    "clock correction's uncertainty", 0.0, AcquisitionSettings::MaxClockPpmUncertainty};

}  // namespace SettingRules

}  // namespace sonotime
