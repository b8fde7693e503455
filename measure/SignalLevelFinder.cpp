/*
 * Finds a signal's two levels from a histogram. AddToRange must have seen the values before the
 * first AddToHistogram, which fixes the bin width from the range; Levels then reads the finished
 * counts and sums and changes nothing, so it can be called repeatedly.
 */
#include "SignalLevelFinder.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

void SignalLevelFinder::AddToRange(double value) {
    // An infinity would stretch the range until no bin width could be worked out.
    if (std::isfinite(value)) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
}

int SignalLevelFinder::BinOf(double value) const {
    const double position = (value - lowest) / binWidth;
    // The highest value itself gives position 4096, one past the end, and belongs in the last bin.
    return static_cast<int>(std::clamp(position, 0.0, double(Bins - 1)));
}

void SignalLevelFinder::AddToHistogram(double value) {
    // With no range, as when all values are alike, nothing is counted and Levels finds no levels.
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

double SignalLevelFinder::MedianOf(int first, int last, std::int64_t count) const {
    std::int64_t seen = 0;
    for (int bin = first; bin < last; ++bin) {
        seen += counts[bin];
        // With an even count this takes the lower middle: of 4 values, the bin where the second is
        // reached.
        if (2 * seen >= count) {
            return BinValue(bin);
        }
    }
    return BinValue(last - 1);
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
    for (int split = 1; split < Bins; ++split) {
        belowCount += counts[split - 1];
        belowSum += counts[split - 1] * BinValue(split - 1);
        const std::int64_t aboveCount = counted - belowCount;
        if (belowCount == 0 || aboveCount == 0) {
            continue;
        }
        const double difference = belowSum / belowCount - (total - belowSum) / aboveCount;
        const double separation = double(belowCount) * double(aboveCount) * difference * difference;
        // Empty bins between the clusters leave the separation unchanged, so the strict comparison
        // keeps the lowest of these equal splits.
        if (separation > bestSeparation) {
            bestSeparation = separation;
            bestSplit = split;
        }
    }
    // No boundary had values on both sides: they all fell into one bin.
    if (bestSplit == 0) {
        return std::nullopt;
    }
    std::int64_t lowCount = 0;
    for (int bin = 0; bin < bestSplit; ++bin) {
        lowCount += counts[bin];
    }
    return SignalLevels{MedianOf(0, bestSplit, lowCount),
                        MedianOf(bestSplit, Bins, counted - lowCount), lowCount,
                        counted - lowCount};
}

}  // namespace sonotime
