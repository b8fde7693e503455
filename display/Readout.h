#pragma once

#include <array>
#include <string>

#include "CrossingSnapshot.h"

namespace sonotime {

// The numbers a room is shown of a run, large on the presentation screen and in the live page.
enum class ReadoutKind {
    NewestInterval,  // the newest time difference, a period in pendulum mode
    NewestSpeed,
    MeterValue,    // the mean of the newest values, as the numerical display shows it
    MeanInterval,  // the mean of the intervals with its standard error
    MeanSpeed,     // the mean of the speeds with its standard error
};

constexpr std::array<ReadoutKind, 5> ReadoutKinds{
    ReadoutKind::NewestInterval, ReadoutKind::NewestSpeed, ReadoutKind::MeterValue,
    ReadoutKind::MeanInterval, ReadoutKind::MeanSpeed};

// One readout as text: the quantity's name, the value (with " ± " and its uncertainty where it
// has one), the unit. A value that does not exist yet (no passage, no speed) is empty.
struct Readout {
    std::string quantity;
    std::string value;
    std::string uncertainty;  // empty without one
    std::string unit;
    int count = 0;  // the values a mean is taken over
};

// What the readout shows of the tables; `meterValue` is the numerical display's value, in hertz
// when `valuesInHertz`, else a fraction of full scale.
Readout MakeReadout(ReadoutKind kind, const CrossingSnapshot& tables, double meterValue,
                    bool valuesInHertz);

// A value and its uncertainty as they are written together: the uncertainty to two significant
// digits and the value to the same decimal place ("9.8123" and "0.0042"). Without a finite,
// positive uncertainty the value has `fallbackDecimals` and the uncertainty is empty.
struct ValueText {
    std::string value;
    std::string uncertainty;
};
ValueText FormatWithUncertainty(double value, double uncertainty, int fallbackDecimals);

}  // namespace sonotime
