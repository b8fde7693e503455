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
        const std::int64_t end = std::min(count, i + (block + 1) * BlockExtremes::BlockSize - at);
        // A value that is not a number fails both compares and is left out.
        using Limits = std::numeric_limits<T>;
        T smallest = Limits::has_infinity ? Limits::infinity() : Limits::max();
        T largest = Limits::has_infinity ? -Limits::infinity() : Limits::lowest();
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
    const auto blocks = static_cast<std::size_t>((values + BlockSize - 1) / BlockSize);
    if (ofSamples) {
        sampleMins.reserve(blocks);
        sampleMaxes.reserve(blocks);
    } else {
        mins.reserve(blocks);
        maxes.reserve(blocks);
    }
}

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
