#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "BlockProcessor.h"

namespace sonotime {

// The smallest and the largest value of each block of BlockSize consecutive values of a
// run: a search for a value beyond a level skips a whole block with two compares, and a
// chart of a long run can draw a block's range without reading its values.
//
// 16-bit samples keep their blocks' ranges as samples (a quarter of the memory of doubles:
// an hour of raw values at 44100 Hz has 2.5 million blocks).
class BlockExtremes {
  public:
    static constexpr std::int64_t BlockSize = 64;

    // Notes the blocks of `values`, the last one as far as they go. 16-bit samples are
    // noted at full scale 1 (sample / 32768). A value that is no number is left out: it
    // is never beyond a level (a block of nothing else has +infinity as its smallest
    // value and -infinity as its largest).
    void Note(std::span<const double> values);
    void Note(std::span<const std::int16_t> samples);
    // Notes the values that follow those noted so far, as Note would have noted them all
    // at once (a short last block noted before takes them in first). Samples follow samples
    // and values values.
    void Add(std::span<const double> values);
    void Add(std::span<const std::int16_t> samples);
    // Makes room for the blocks of `values` values (of samples or not) to come.
    void Reserve(std::int64_t values, bool ofSamples);
    // Gives back the room made for blocks that did not come.
    void ShrinkToFit();
    void Clear();

    std::int64_t Blocks() const {
        return static_cast<std::int64_t>(samples ? sampleMins.size() : mins.size());
    }
    double Min(std::int64_t block) const {
        const auto at = static_cast<std::size_t>(block);
        return samples ? BlockProcessor::RawValue(sampleMins[at], 1.0) : mins[at];
    }
    double Max(std::int64_t block) const {
        const auto at = static_cast<std::size_t>(block);
        return samples ? BlockProcessor::RawValue(sampleMaxes[at], 1.0) : maxes[at];
    }

    // The smallest and the largest value of blocks [first, last) together (+infinity and
    // -infinity for none): a whole run's chart takes millions of blocks a paint.
    void RangeOf(std::int64_t first, std::int64_t last, double& low, double& high) const;

  private:
    bool samples = false;  // the blocks are of 16-bit samples
    std::int64_t noted = 0;
    std::vector<double> mins;
    std::vector<double> maxes;
    std::vector<std::int16_t> sampleMins;
    std::vector<std::int16_t> sampleMaxes;
};

}  // namespace sonotime
