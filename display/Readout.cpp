#include "Readout.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "NumberText.h"
#include "SampleStatistics.h"

namespace sonotime {
namespace {

// As the crossing table writes them.
constexpr int TimeDecimals = 4;
constexpr int SpeedDecimals = 3;
constexpr int MeterDecimals = 4;

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The newest finite value of a column, or NaN.
double Newest(std::span<const double> values) {
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (std::isfinite(*it)) {
            return *it;
        }
    }
    return std::nan("");
}

Readout Mean(std::string quantity, std::string unit, std::span<const double> values, int decimals) {
    const SampleStatistics statistics = SampleStatistics::Of(values);
    Readout readout{std::move(quantity), {}, {}, std::move(unit), statistics.count};
    if (statistics.mean) {
        const ValueText text = FormatWithUncertainty(
            *statistics.mean, statistics.standardError.value_or(0.0), decimals);
        readout.value = text.value;
        readout.uncertainty = text.uncertainty;
    }
    return readout;
}

}  // namespace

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

Readout MakeReadout(ReadoutKind kind, const CrossingSnapshot& tables, double meterValue,
                    bool valuesInHertz) {
    const char* interval = tables.pendulumMode ? "Period" : "Time difference";
    switch (kind) {
        case ReadoutKind::NewestInterval:
            return {interval,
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
        case ReadoutKind::MeanInterval:
            return Mean(tables.pendulumMode ? "Mean period" : "Mean time difference", "s",
                        tables.Intervals(), TimeDecimals);
        case ReadoutKind::MeanSpeed:
            return Mean("Mean speed", "m/s", tables.Speeds(), SpeedDecimals);
    }
    return {};
}

}  // namespace sonotime
