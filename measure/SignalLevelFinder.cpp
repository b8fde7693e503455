/*
 * Reduces a stream of values to two levels in two passes, the first fixing `lowest` and `highest`,
 * the second filling counts and sums per bin. The range must be complete before the first
 * histogram value, because the bin width is set then and not changed afterwards. `Levels` only
 * reads the histogram: it picks a split, then takes a median and a spread on each side of it.
 */
#include "SignalLevelFinder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sonotime {

void SignalLevelFinder::AddToRange(double value) {
    if (std::isfinite(value)) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
}

// The highest value lands at position 4096, one past the last bin, so the clamp puts it in bin
// 4095.
int SignalLevelFinder::BinOf(double value) const {
    const double position = (value - lowest) / binWidth;
    return static_cast<int>(std::clamp(position, 0.0, double(Bins - 1)));
}

void SignalLevelFinder::AddToHistogram(double value) {
    // The range test fails both when no finite value was seen and when all were equal. `counted`
    // then stays 0 and the bin width is never needed as a divisor.
    if (!(highest > lowest) || !std::isfinite(value)) {
        return;
    }
    if (counts.empty()) {
        counts.assign(Bins, 0);
        sums.assign(Bins, 0.0);
        binWidth = (highest - lowest) / Bins;
    }
    const int bin = BinOf(value);
    ++counts[bin];
    sums[bin] += value;
    ++counted;
}

// `count` must be the total of these bins. Counts of 3, 1 and 4 make 8, and the second bin is the
// first to reach half.
double SignalLevelFinder::MedianOf(int first, int last, std::int64_t count) const {
    std::int64_t seen = 0;
    for (int bin = first; bin < last; ++bin) {
        seen += counts[bin];
        if (2 * seen >= count) {
            return BinValue(bin);
        }
    }
    return BinValue(last - 1);
}

double SignalLevelFinder::SpreadOf(int first, int last, double median, std::int64_t count) const {
    // A normal noise's median absolute deviation is this fraction of its standard deviation.
    constexpr double NormalDeviationPerMad = 1.4826;
    std::vector<std::pair<double, std::int64_t>> distances;
    for (int bin = first; bin < last; ++bin) {
        if (counts[bin] > 0) {
            distances.emplace_back(std::abs(BinValue(bin) - median), counts[bin]);
        }
    }
    // Bins on both sides of the median mix by distance, so they are sorted before counting. Bin
    // values 10, 11 and 14 with counts 3, 2 and 3 around 11 give distances 0, 1 and 3, and half of
    // the 8 is reached at 1.
    std::sort(distances.begin(), distances.end());
    std::int64_t seen = 0;
    for (const auto& [distance, binCount] : distances) {
        seen += binCount;
        if (2 * seen >= count) {
            return NormalDeviationPerMad * distance;
        }
    }
    return 0.0;
}

std::optional<SignalLevels> SignalLevelFinder::Levels() const {
    if (counted == 0) {
        return std::nullopt;
    }
    // Otsu's split: the boundary that maximises w0 * w1 * (m0 - m1)^2, the
    // variance between the two clusters, with each bin standing for the mean of its values.
    double total = 0.0;
    for (int bin = 0; bin < Bins; ++bin) {
        total += counts[bin] * BinValue(bin);
    }
    double bestSeparation = -1.0;
    int bestSplit = 0;
    std::int64_t belowCount = 0;
    double belowSum = 0.0;
    // Bins below `split` form the lower cluster. Running sums make each step constant work, the
    // upper cluster being the total less the lower.
    for (int split = 1; split < Bins; ++split) {
        belowCount += counts[split - 1];
        belowSum += counts[split - 1] * BinValue(split - 1);
        const std::int64_t aboveCount = counted - belowCount;
        // An empty side has no mean and would divide by zero.
        if (belowCount == 0 || aboveCount == 0) {
            continue;
        }
        const double difference = belowSum / belowCount - (total - belowSum) / aboveCount;
        // Three values at 0 and one at 10 give 3 * 1 * 100 = 300. The counts are multiplied as
        // doubles, so long signals cannot overflow an integer.
        const double separation = double(belowCount) * double(aboveCount) * difference * difference;
        // Splits across an empty stretch tie, and the strict comparison keeps the first, just
        // above the lower cluster.
        if (separation > bestSeparation) {
            bestSeparation = separation;
            bestSplit = split;
        }
    }
    // No split had values on both sides: they all fell into one bin.
    if (bestSplit == 0) {
        return std::nullopt;
    }
    std::int64_t lowCount = 0;
    for (int bin = 0; bin < bestSplit; ++bin) {
        lowCount += counts[bin];
    }
    SignalLevels levels;
    levels.lowCount = lowCount;
    levels.highCount = counted - lowCount;
    levels.low = MedianOf(0, bestSplit, levels.lowCount);
    levels.high = MedianOf(bestSplit, Bins, levels.highCount);
    levels.lowSpread = SpreadOf(0, bestSplit, levels.low, levels.lowCount);
    levels.highSpread = SpreadOf(bestSplit, Bins, levels.high, levels.highCount);
    return levels;
}

}  // namespace sonotime
