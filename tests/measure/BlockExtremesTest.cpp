#include "BlockExtremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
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

// Values noted in pieces give the blocks of the values noted at once, wherever a piece ends:
// inside a block, on its border, or with nothing in it.
TEST(BlockExtremesTest, ValuesAddedInPiecesGiveTheBlocksOfAllAtOnce) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 5 * BlockExtremes::BlockSize + 9; ++i) {
        values.push_back(i % 7 == 3 ? nan : std::sin(i * 0.37) * (i % 11));
        samples.push_back(static_cast<std::int16_t>(std::lround(std::cos(i * 0.41) * 30000)));
    }
    BlockExtremes whole;
    BlockExtremes wholeSamples;
    whole.Note(values);
    wholeSamples.Note(samples);
    const std::vector<std::vector<std::size_t>> cutSets = {
        {1}, {63}, {64}, {65, 65}, {0, 128, 0, 1}, {10, 20, 30, 40, 50, 60, 70}};
    for (const auto& cuts : cutSets) {
        BlockExtremes pieces;
        BlockExtremes samplePieces;
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            pieces.Add(std::span(values).subspan(from, cut));
            samplePieces.Add(std::span(samples).subspan(from, cut));
            from += cut;
        }
        pieces.Add(std::span(values).subspan(from));
        samplePieces.Add(std::span(samples).subspan(from));
        ASSERT_EQ(pieces.Blocks(), whole.Blocks());
        ASSERT_EQ(samplePieces.Blocks(), wholeSamples.Blocks());
        for (std::int64_t block = 0; block < whole.Blocks(); ++block) {
            EXPECT_EQ(pieces.Min(block), whole.Min(block)) << block;
            EXPECT_EQ(pieces.Max(block), whole.Max(block)) << block;
            EXPECT_EQ(samplePieces.Min(block), wholeSamples.Min(block)) << block;
            EXPECT_EQ(samplePieces.Max(block), wholeSamples.Max(block)) << block;
        }
    }
}

}  // namespace
}  // namespace sonotime
