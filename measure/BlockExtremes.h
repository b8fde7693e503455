#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonotime {

// The smallest and the largest value of each block of BlockSize consecutive values of a
// run: a search for a value beyond a level skips a whole block with two compares, and a
// chart of a long run can draw a block's range without reading its values.
class BlockExtremes {
  public:
    static constexpr std::int64_t BlockSize = 64;

    // Notes the blocks of `values`, the last one as far as they go. 16-bit samples are
    // noted at full scale 1 (sample / 32768). A value that is no number is left out: it
    // is never beyond a level (a block of nothing else has +infinity as its smallest
    // value and -infinity as its largest).
    void Note(std::span<const double> values);
    void Note(std::span<const std::int16_t> samples);
    void Clear();

    std::int64_t Blocks() const { return static_cast<std::int64_t>(mins.size()); }
    double Min(std::int64_t block) const { return mins[static_cast<std::size_t>(block)]; }
    double Max(std::int64_t block) const { return maxes[static_cast<std::size_t>(block)]; }

  private:
    std::vector<double> mins;
    std::vector<double> maxes;
};

}  // namespace sonotime
