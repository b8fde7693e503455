#pragma once

#include <string>
#include <vector>

#include "CrossingSnapshot.h"
#include "ExperimentResults.h"

namespace sonotime {

// One number a room is shown of a run, large on the presentation screen and in the live page,
// as text: the quantity's name, the value (with its standard uncertainty where it has one), the
// unit. A value that does not exist yet (no passage, not enough passages) is empty.
struct Readout {
    std::string quantity;
    std::string value;
    std::string uncertainty;  // empty without one
    std::string unit;
    int count = 0;  // the values a result is computed from
};

// What a readout can show: the newest time difference (a period in pendulum mode), the newest
// speed, the numerical display's value, or one of the run's results.
enum class ReadoutKind { NewestInterval, NewestSpeed, MeterValue, Result };

struct ReadoutChoice {
    ReadoutKind kind = ReadoutKind::NewestInterval;
    int result = 0;  // which of the results, for ReadoutKind::Result
    bool operator==(const ReadoutChoice&) const = default;
};

// The first three kinds, then a choice for each of `resultCount` results.
std::vector<ReadoutChoice> ReadoutChoices(int resultCount);

// The readout of `choice`; `meterValue` is the numerical display's value, in hertz when
// `valuesInHertz`, else a fraction of full scale. `results` may be null (no run shown).
Readout MakeReadout(const ReadoutChoice& choice, const CrossingSnapshot& tables, double meterValue,
                    bool valuesInHertz, const ExperimentResults* results);

// A result of the run's experiment as a readout, with its uncertainty's two digits.
Readout ResultReadout(const ExperimentResults::Result& result);

// The readout with its value and uncertainty a thousand times larger and the unit's prefix
// "m" ("47.5428 ms" for "0.0475428 s"), shifted as text, so no digit changes: for a small value
// whose leading zeros would make its digits smaller on the screen. The readout as it is when
// its value is not below 0.1 or its unit not one of the seconds' or metres'.
Readout InMilliUnits(const Readout& readout);

// A value and its uncertainty as they are written together: the uncertainty to two significant
// digits and the value to the same decimal place ("9.8123" and "0.0042"). Without a finite,
// positive uncertainty the value has `fallbackDecimals` and the uncertainty is empty.
struct ValueText {
    std::string value;
    std::string uncertainty;
};
ValueText FormatWithUncertainty(double value, double uncertainty, int fallbackDecimals);

}  // namespace sonotime
