#include "BlockExtremes.h"

#include <algorithm>
#include <limits>

#include "BlockProcessor.h"

namespace sonotime {
namespace {

template <class T, class Convert>
void NoteBlocks(std::span<const T> stored, std::vector<double>& mins, std::vector<double>& maxes,
                Convert convert) {
    const auto count = static_cast<std::int64_t>(stored.size());
    const std::int64_t blocks = (count + BlockExtremes::BlockSize - 1) / BlockExtremes::BlockSize;
    mins.resize(static_cast<std::size_t>(blocks));
    maxes.resize(static_cast<std::size_t>(blocks));
    for (std::int64_t block = 0; block < blocks; ++block) {
        const std::int64_t end = std::min(count, (block + 1) * BlockExtremes::BlockSize);
        // A value that is not a number fails both compares and is left out.
        using Limits = std::numeric_limits<T>;
        T smallest = Limits::has_infinity ? Limits::infinity() : Limits::max();
        T largest = Limits::has_infinity ? -Limits::infinity() : Limits::lowest();
        for (std::int64_t i = block * BlockExtremes::BlockSize; i < end; ++i) {
            const T v = stored[static_cast<std::size_t>(i)];
            smallest = v < smallest ? v : smallest;
            largest = v > largest ? v : largest;
        }
        mins[static_cast<std::size_t>(block)] = convert(smallest);
        maxes[static_cast<std::size_t>(block)] = convert(largest);
    }
}

}  // namespace

void BlockExtremes::Note(std::span<const double> values) {
    NoteBlocks(values, mins, maxes, [](double v) { return v; });
}

void BlockExtremes::Note(std::span<const std::int16_t> samples) {
    NoteBlocks(samples, mins, maxes,
               [](std::int16_t sample) { return BlockProcessor::RawValue(sample, 1.0); });
}

void BlockExtremes::Clear() {
    mins.clear();
    maxes.clear();
}

}  // namespace sonotime
