/*
 * Finds one number of a run and writes it as text with its unit. MakeReadout takes a choice, such
 * as one from ReadoutChoices, and looks in the crossing tables, the meter value or the results. A
 * missing number arrives as NaN or an empty optional and ends as an empty value text. InMilliUnits
 * is a separate step on the finished texts, so it depends on how they are written.
 */
#include "Readout.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "NumberText.h"

namespace sonotime {
namespace {

// As the crossing table and the numerical display write them.
constexpr int TimeDecimals = 4;
constexpr int SpeedDecimals = 3;
constexpr int MeterDecimals = 4;
// A result without an uncertainty.
constexpr int ResultDigits = 6;

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The newest finite value of a column, or NaN.
double Newest(std::span<const double> values) {
    // Rows at the end without a value are passed over: 0.5, 0.7, NaN gives 0.7. The NaN returned
    // when nothing is finite becomes an empty text in FormatFixed.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (std::isfinite(*it)) {
            return *it;
        }
    }
    return std::nan("");
}

}  // namespace

// The place of the uncertainty's first digit gives the decimals: for 0.0042 the logarithm is about
// -2.4, its floor -3, and 1 + 3 makes 4. For 250 the sum is -1, which the clamp lifts to 0.
ValueText FormatWithUncertainty(double value, double uncertainty, int fallbackDecimals) {
    if (!std::isfinite(uncertainty) || uncertainty <= 0.0) {
        return {Trimmed(FormatFixed(value, 0, fallbackDecimals)), {}};
    }
    // Two significant digits of the uncertainty set the decimals of both.
    const int decimals =
        std::clamp(1 - static_cast<int>(std::floor(std::log10(uncertainty))), 0, 12);
    std::string uncertaintyText = FormatFixed(uncertainty, 0, decimals);
    return {FormatFixed(value, 0, decimals), std::move(uncertaintyText)};
}

namespace {

// "0.0475428" as "47.5428": the decimal point three places to the right. Empty when the text is
// not a number below 0.1 written with at least three decimals.
std::string ThousandTimes(const std::string& text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (!digits.starts_with("0.0") || digits.size() < 5) {
        return {};
    }
    // For "0.0475428" the decimals "047" become the whole part and "5428" follows the point; the
    // erase then drops the leading zero. It keeps at least one digit before the point, so "0.0000"
    // becomes "0.0" and not ".0".
    std::string shifted = digits.substr(2, 3);
    if (digits.size() > 5) {
        shifted += "." + digits.substr(5);
    }
    const std::size_t firstDigit = shifted.find_first_not_of('0');
    shifted.erase(
        0, std::min(firstDigit, shifted.find('.') == std::string::npos ? shifted.size() - 1
                                                                       : shifted.find('.') - 1));
    return negative ? "-" + shifted : shifted;
}

}  // namespace

Readout InMilliUnits(const Readout& readout) {
    const bool siUnit = readout.unit == "s" || readout.unit.starts_with("m/s");
    const std::string value = ThousandTimes(readout.value);
    const std::string uncertainty = ThousandTimes(readout.uncertainty);
    // Value and uncertainty share one unit, so both shift or neither does: "0.05" with an
    // uncertainty of "0.12" comes back unchanged.
    if (!siUnit || value.empty() || (!readout.uncertainty.empty() && uncertainty.empty())) {
        return readout;
    }
    Readout milli = readout;
    milli.value = value;
    milli.uncertainty = uncertainty;
    // Replacing the first letter alone keeps whatever follows "m/s" in the unit.
    milli.unit = (readout.unit == "s" ? "ms" : "mm" + readout.unit.substr(1));
    return milli;
}

std::vector<ReadoutChoice> ReadoutChoices(int resultCount) {
    std::vector<ReadoutChoice> choices{{ReadoutKind::NewestInterval, 0},
                                       {ReadoutKind::NewestSpeed, 0},
                                       {ReadoutKind::MeterValue, 0}};
    for (int i = 0; i < resultCount; ++i) {
        choices.push_back({ReadoutKind::Result, i});
    }
    return choices;
}

Readout ResultReadout(const ExperimentResults::Result& result) {
    Readout readout{result.quantity, {}, {}, result.unit, result.count};
    // A result without a value still carries its name, unit and count, with both texts empty.
    if (result.value) {
        if (result.uncertainty && *result.uncertainty > 0.0) {
            const ValueText text = FormatWithUncertainty(*result.value, *result.uncertainty, 0);
            readout.value = text.value;
            readout.uncertainty = text.uncertainty;
        } else {
            readout.value = FormatSignificant(*result.value, ResultDigits);
        }
    }
    return readout;
}

Readout MakeReadout(const ReadoutChoice& choice, const CrossingSnapshot& tables, double meterValue,
                    bool valuesInHertz, const ExperimentResults* results) {
    switch (choice.kind) {
        case ReadoutKind::NewestInterval:
            return {tables.pendulumMode ? "Period" : "Time difference",
                    Trimmed(FormatFixed(Newest(tables.Intervals()), 0, TimeDecimals)),
                    {},
                    "s",
                    1};
        case ReadoutKind::NewestSpeed:
            return {"Speed",
                    Trimmed(FormatFixed(Newest(tables.Speeds()), 0, SpeedDecimals)),
                    {},
                    "m/s",
                    1};
        case ReadoutKind::MeterValue:
            return {valuesInHertz ? "Frequency" : "Signal",
                    Trimmed(FormatFixed(meterValue, 0, MeterDecimals)),
                    {},
                    valuesInHertz ? "Hz" : "of full scale",
                    1};
        case ReadoutKind::Result:
            // The choice may have been made for a longer list of results, so the index is checked
            // before use; a null list or an index outside it gives an empty "Result" with count 0.
            if (results != nullptr && choice.result >= 0 &&
                choice.result < static_cast<int>(results->results.size())) {
                return ResultReadout(results->results[static_cast<std::size_t>(choice.result)]);
            }
            return {"Result", {}, {}, "", 0};
    }
    return {};
}

}  // namespace sonotime
