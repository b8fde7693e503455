#include "BlockExtremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace sonotime {
namespace {

// Each block's range, the short last block's too; a value that is no number is left out,
// and 16-bit samples are noted at full scale 1.
TEST(BlockExtremesTest, NotesEachBlocksRangeLeavingOutValuesThatAreNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(2 * BlockExtremes::BlockSize + 3, 0.5);
    values[5] = -1.0;
    values[70] = 2.0;
    values[71] = nan;
    values[2 * BlockExtremes::BlockSize + 1] = 3.0;
    BlockExtremes extremes;
    extremes.Note(values);
    ASSERT_EQ(extremes.Blocks(), 3);
    EXPECT_EQ(extremes.Min(0), -1.0);
    EXPECT_EQ(extremes.Max(0), 0.5);
    EXPECT_EQ(extremes.Min(1), 0.5);
    EXPECT_EQ(extremes.Max(1), 2.0);
    EXPECT_EQ(extremes.Max(2), 3.0);

    extremes.Note(std::vector<double>(3, nan));
    ASSERT_EQ(extremes.Blocks(), 1);
    EXPECT_EQ(extremes.Min(0), INFINITY);
    EXPECT_EQ(extremes.Max(0), -INFINITY);

    extremes.Note(std::vector<std::int16_t>{-32768, 16384, 0});
    ASSERT_EQ(extremes.Blocks(), 1);
    EXPECT_EQ(extremes.Min(0), -1.0);
    EXPECT_EQ(extremes.Max(0), 0.5);
}

}  // namespace
}  // namespace sonotime
