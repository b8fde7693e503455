#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace sonotime {

// The two levels a gate's processed signal sits at: one while the beam is free,
// one while it is blocked (which is which depends on the gate).
struct SignalLevels {
    double low = 0.0;
    double high = 0.0;
    // How many values belong to each level: the beam is blocked for the smaller share.
    std::int64_t lowCount = 0;
    std::int64_t highCount = 0;
    // How far each level's values stray from it: the standard deviation a normal noise of the
    // same median absolute deviation has. Edges and stray values hardly move it; a level
    // that drifts or hums widens it.
    double lowSpread = 0.0;
    double highSpread = 0.0;
};

// Finds the two levels of a signal from the distribution of its values, with
// memory that does not grow with the signal's length: a first pass over the
// values takes their range, a second pass over the same values fills a histogram
// of that range. The histogram is split into two clusters where the clusters are
// best separated (the split with the largest variance between them), and each
// level is the median of its cluster, so a few stray values (a dropout, the FM
// reduction's 0 for a block without two zero crossings) move neither the split
// nor the levels. The spread of each level is taken the same robust way, from the
// median distance of its cluster's values to it.
class SignalLevelFinder {
  public:
    static constexpr int Bins = 4096;

    // First pass: every value once.
    void AddToRange(double value);
    // Second pass: the same values again, in any order.
    void AddToHistogram(double value);

    // The two levels, or nothing when the values do not form two clusters (no
    // values, or all of them alike).
    std::optional<SignalLevels> Levels() const;

  private:
    int BinOf(double value) const;
    // The mean of the values counted in `bin`: exact for a signal that sits at
    // exactly the same value, where the bin's centre would be off by half a bin.
    double BinValue(int bin) const {
        return counts[bin] > 0 ? sums[bin] / counts[bin] : lowest + (bin + 0.5) * binWidth;
    }
    // The value at the middle of the counts in bins [first, last).
    double MedianOf(int first, int last, std::int64_t count) const;
    // The robust standard deviation of the values in bins [first, last) around `median`.
    double SpreadOf(int first, int last, double median, std::int64_t count) const;

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    double binWidth = 0.0;
    std::vector<std::int64_t> counts;
    std::vector<double> sums;
    std::int64_t counted = 0;
};

}  // namespace sonotime
