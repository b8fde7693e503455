#include "SampleStatistics.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

SampleStatistics SampleStatistics::Of(std::span<const double> values) {
    SampleStatistics result;
    double sum = 0.0;
    double low = 0.0;
    double high = 0.0;
    for (const double value : values) {
        if (!std::isfinite(value)) {
            continue;
        }
        low = result.count == 0 ? value : std::min(low, value);
        high = result.count == 0 ? value : std::max(high, value);
        sum += value;
        ++result.count;
    }
    if (result.count == 0) {
        return result;
    }
    const double mean = sum / result.count;
    result.mean = mean;
    result.minimum = low;
    result.maximum = high;
    if (result.count < 2) {
        return result;
    }
    // Two passes: the squares are taken about the mean, so a set of nearly equal
    // large values (entry times late in a run) loses no precision.
    double squares = 0.0;
    for (const double value : values) {
        if (std::isfinite(value)) {
            squares += (value - mean) * (value - mean);
        }
    }
    const double deviation = std::sqrt(squares / (result.count - 1));
    if (std::isfinite(deviation)) {
        result.standardDeviation = deviation;
        result.standardError = deviation / std::sqrt(static_cast<double>(result.count));
    }
    return result;
}

}  // namespace sonotime
