#include "CrossingUncertainty.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "MeasurementEngine.h"
#include "ReducedValues.h"

namespace sonotime {
namespace {

constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

// The index of the first stored value at or after `time` on the engine's clock: the first
// DiscardedValues values have no time, and lost values move the clock on without a value.
std::int64_t IndexAtOrAfter(const ReducedValues& values, double time) {
    double ticks = std::ceil(time / values.SamplePeriod() - 1e-9);
    std::int64_t lostBefore = 0;
    for (const ReducedValues::Gap& gap : values.Gaps()) {
        const double gapStart =
            static_cast<double>(gap.index - MeasurementEngine::DiscardedValues + lostBefore);
        if (ticks < gapStart) {
            break;
        }
        if (ticks < gapStart + static_cast<double>(gap.lostValues)) {
            return -1;  // inside the gap: no value saw it
        }
        lostBefore += gap.lostValues;
    }
    return static_cast<std::int64_t>(ticks) + MeasurementEngine::DiscardedValues - lostBefore;
}

// Median of `count` values, reordering them.
double Median(double* first, std::size_t count) {
    std::nth_element(first, first + count / 2, first + count);
    return first[count / 2];
}

// The noise's standard deviation from the second differences of [from, to).
double NoiseOf(const ReducedValues& values, std::int64_t beforeFrom, std::int64_t beforeTo,
               std::int64_t afterFrom, std::int64_t afterTo) {
    std::array<double, 2 * CrossingUncertainty::NoiseWindow> second{};
    std::size_t count = 0;
    for (const auto& [from, to] :
         {std::pair{beforeFrom, beforeTo}, std::pair{afterFrom, afterTo}}) {
        for (std::int64_t i = std::max<std::int64_t>(from, 0) + 2;
             i < std::min(to, values.Count()) && count < second.size(); ++i) {
            second[count++] = values.Value(i) - 2 * values.Value(i - 1) + values.Value(i - 2);
        }
    }
    if (count < 3) {
        return Unknown;
    }
    const double centre = Median(second.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
        second[i] = std::abs(second[i] - centre);
    }
    // 1.4826 turns the median absolute deviation into a standard deviation for Gaussian
    // noise; a second difference holds the noise of three values, weighted 1, -2, 1.
    return 1.4826 * Median(second.data(), count) / std::sqrt(6.0);
}

}  // namespace

double CrossingUncertainty::At(const ReducedValues& values, double threshold, double hysteresis,
                               double time, bool rising) {
    if (!std::isfinite(time) || values.Count() < 2) {
        return Unknown;
    }
    const std::int64_t near = IndexAtOrAfter(values, time);
    if (near < 1 || near >= values.Count()) {
        return Unknown;
    }
    // The first value beyond the band, and the last one before it on the other side.
    const double high = threshold + hysteresis;
    const double low = threshold - hysteresis;
    const std::int64_t beyond = rising ? values.FirstAtOrAbove(near, values.Count(), high)
                                       : values.FirstBelow(near, values.Count(), low);
    if (beyond >= values.Count()) {
        return Unknown;
    }
    const std::int64_t before =
        rising ? values.LastBelow(0, beyond, low) : values.LastAtOrAbove(0, beyond, high);
    if (before < 0) {
        return Unknown;
    }
    const double rise = values.Value(beyond) - values.Value(before);
    const double duration = static_cast<double>(beyond - before) * values.SamplePeriod();
    if (!(std::abs(rise) > 0.0)) {
        return Unknown;
    }
    const double f = std::clamp((threshold - values.Value(before)) / rise, 0.0, 1.0);
    double noise = NoiseOf(values, before - NoiseWindow, before + 1, beyond, beyond + NoiseWindow);
    if (!std::isfinite(noise)) {
        return Unknown;
    }
    if (values.RawSamples()) {
        // A 16-bit sample is rounded to 1/32768 of full scale.
        const double quantisation = 1.0 / 32768 / std::sqrt(12.0);
        noise = std::hypot(noise, quantisation);
    }
    const double uncertainty = noise * duration * std::hypot(1.0 - f, f) / std::abs(rise);
    return std::isfinite(uncertainty) ? uncertainty : Unknown;
}

CrossingUncertainty CrossingUncertainty::Of(const ReducedValues& values, double threshold,
                                            double hysteresis, std::span<const double> entryTimes,
                                            std::span<const double> exitTimes) {
    CrossingUncertainty result;
    result.entries.reserve(entryTimes.size());
    result.exits.reserve(exitTimes.size());
    for (const double time : entryTimes) {
        values.NoteScatteredRead();
        result.entries.push_back(At(values, threshold, hysteresis, time, true));
    }
    for (const double time : exitTimes) {
        values.NoteScatteredRead();
        result.exits.push_back(At(values, threshold, hysteresis, time, false));
    }
    return result;
}

}  // namespace sonotime
