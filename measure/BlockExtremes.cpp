/*
 * Keeps a running minimum and maximum for each block of 64 values, so that ranges can be read
 * without the values themselves. Add splits what arrives at block boundaries, counted from the
 * start of the run by `noted`, and first completes a short last block. Doubles and 16-bit samples
 * go to separate vectors, and the `samples` flag tells the readers which pair holds the run.
 * RangeOf then merges whole blocks.
 */
#include "BlockExtremes.h"

#include <algorithm>
#include <limits>

namespace sonotime {
namespace {

// Notes `stored`, which follow `noted` values already noted in `mins` and `maxes`.
template <class T>
void AddBlocks(std::span<const T> stored, std::int64_t noted, std::vector<T>& mins,
               std::vector<T>& maxes) {
    const auto count = static_cast<std::int64_t>(stored.size());
    std::int64_t i = 0;
    while (i < count) {
        const std::int64_t at = noted + i;
        const std::int64_t block = at / BlockExtremes::BlockSize;
        // With 100 values noted and 50 arriving, the first pass starts at value 100 in block 1 and
        // ends at i = 28, where that block is full; the second puts the other 22 into block 2.
        const std::int64_t end = std::min(count, i + (block + 1) * BlockExtremes::BlockSize - at);
        // A value that is not a number fails both compares and is left out.
        using Limits = std::numeric_limits<T>;
        T smallest = Limits::has_infinity ? Limits::infinity() : Limits::max();
        T largest = Limits::has_infinity ? -Limits::infinity() : Limits::lowest();
        // Can hold on the first pass only, as later passes start on a block boundary. The
        // unfinished block's range is taken off, widened and pushed back, so the vectors keep one
        // entry a block.
        if (at % BlockExtremes::BlockSize != 0) {
            // The short last block noted before goes on.
            smallest = mins.back();
            largest = maxes.back();
            mins.pop_back();
            maxes.pop_back();
        }
        for (; i < end; ++i) {
            const T v = stored[static_cast<std::size_t>(i)];
            smallest = v < smallest ? v : smallest;
            largest = v > largest ? v : largest;
        }
        mins.push_back(smallest);
        maxes.push_back(largest);
    }
}

}  // namespace

void BlockExtremes::Note(std::span<const double> values) {
    Clear();
    Add(values);
}

void BlockExtremes::Note(std::span<const std::int16_t> samples) {
    Clear();
    Add(samples);
}

void BlockExtremes::Add(std::span<const double> values) {
    // `noted` is shared by both kinds: after 10 samples, a double would look for a started block
    // in the empty `mins`. Clear has to come between the two kinds.
    samples = false;
    AddBlocks(values, noted, mins, maxes);
    noted += std::ssize(values);
}

void BlockExtremes::Add(std::span<const std::int16_t> values) {
    samples = true;
    AddBlocks(values, noted, sampleMins, sampleMaxes);
    noted += std::ssize(values);
}

void BlockExtremes::Reserve(std::int64_t values, bool ofSamples) {
    // Rounded up so that a short last block has room: 100 values take 2 blocks.
    const auto blocks = static_cast<std::size_t>((values + BlockSize - 1) / BlockSize);
    if (ofSamples) {
        sampleMins.reserve(blocks);
        sampleMaxes.reserve(blocks);
    } else {
        mins.reserve(blocks);
        maxes.reserve(blocks);
    }
}

namespace {

// The smallest of `lows` and the largest of `highs`, [first, last) of each, in four running
// pairs that the processor works on side by side.
template <class T>
void RangeOfBlocks(const std::vector<T>& lows, const std::vector<T>& highs, std::int64_t first,
                   std::int64_t last, T& low, T& high) {
    // Each pair starts from the caller's `low` and `high`, so these must come in as values that
    // any block can replace.
    T runningLows[4] = {low, low, low, low};
    T runningHighs[4] = {high, high, high, high};
    auto block = static_cast<std::size_t>(first);
    const auto end = static_cast<std::size_t>(last);
    for (; block + 4 <= end; block += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            runningLows[k] = std::min(runningLows[k], lows[block + k]);
            runningHighs[k] = std::max(runningHighs[k], highs[block + k]);
        }
    }
    // The one to three blocks left over go into pair 0: for [2, 9) the loop above takes 2 to 5 and
    // this one 6 to 8.
    for (; block < end; ++block) {
        runningLows[0] = std::min(runningLows[0], lows[block]);
        runningHighs[0] = std::max(runningHighs[0], highs[block]);
    }
    low = std::min(std::min(runningLows[0], runningLows[1]),
                   std::min(runningLows[2], runningLows[3]));
    high = std::max(std::max(runningHighs[0], runningHighs[1]),
                    std::max(runningHighs[2], runningHighs[3]));
}

}  // namespace

void BlockExtremes::RangeOf(std::int64_t first, std::int64_t last, double& low,
                            double& high) const {
    low = std::numeric_limits<double>::infinity();
    high = -std::numeric_limits<double>::infinity();
    // Samples need this early return: their starting values below are finite and would come out as
    // a range instead of the infinities.
    if (first >= last) {
        return;
    }
    if (!samples) {
        RangeOfBlocks(mins, maxes, first, last, low, high);
        return;
    }
    std::int16_t lowSample = std::numeric_limits<std::int16_t>::max();
    std::int16_t highSample = std::numeric_limits<std::int16_t>::min();
    RangeOfBlocks(sampleMins, sampleMaxes, first, last, lowSample, highSample);
    // Scaling by a positive factor keeps the order, so converting the two results once is enough:
    // 16384 becomes 0.5.
    low = BlockProcessor::RawValue(lowSample, 1.0);
    high = BlockProcessor::RawValue(highSample, 1.0);
}

// Clearing a vector keeps its capacity, so room made by Reserve outlasts the Clear in Note.
void BlockExtremes::Clear() {
    samples = false;
    noted = 0;
    mins.clear();
    maxes.clear();
    sampleMins.clear();
    sampleMaxes.clear();
}

void BlockExtremes::ShrinkToFit() {
    mins.shrink_to_fit();
    maxes.shrink_to_fit();
    sampleMins.shrink_to_fit();
    sampleMaxes.shrink_to_fit();
}

}  // namespace sonotime
