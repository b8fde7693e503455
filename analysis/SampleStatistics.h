#pragma once

#include <optional>
#include <span>

namespace sonotime {

// The usual summary of a set of measured values. A quantity that cannot be
// computed from the values at hand is empty, never NaN or infinite.
struct SampleStatistics {
    int count = 0;  // the values that count: NaN and infinite entries are skipped
    std::optional<double> mean;
    std::optional<double> standardDeviation;  // sample deviation (n - 1), from 2 values on
    std::optional<double> standardError;      // of the mean: deviation / sqrt(n)
    std::optional<double> minimum;
    std::optional<double> maximum;

    // A NaN entry means "no value" (a passage without a dark time, an exit lost in
    // a gap of the capture) and is left out, as are infinite ones.
    static SampleStatistics Of(std::span<const double> values);
};

}  // namespace sonotime
