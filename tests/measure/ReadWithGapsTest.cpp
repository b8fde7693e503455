#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "SoundGap.h"

namespace sonotime {
namespace {

// A buffer as the reduction got it: its first kept frame, its length, the frames lost before it.
struct Buffer {
    std::int64_t first = 0;
    std::int64_t frames = 0;
    std::int64_t lostBefore = 0;
    bool operator==(const Buffer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buffer& b) {
    return out << "{" << b.first << ", " << b.frames << ", " << b.lostBefore << "}";
}

// A kept sound of `length` frames whose left sample is the frame's number, read with gaps.
std::vector<Buffer> Read(std::int64_t length, std::vector<SoundGap> gaps, int framesPerBuffer,
                         int framesPerValue) {
    std::int64_t next = 0;
    std::vector<Buffer> buffers;
    const auto outcome = ReadWithGaps(
        gaps, framesPerBuffer, framesPerValue,
        [&](std::span<std::int16_t> into) {
            const auto frames = std::min<std::int64_t>(into.size() / 2, length - next);
            for (std::int64_t i = 0; i < frames; ++i) {
                into[2 * i] = static_cast<std::int16_t>(next + i);
            }
            next += frames;
            return static_cast<int>(frames);
        },
        [&](std::span<const std::int16_t> frames, std::int64_t lostBefore) {
            buffers.push_back(
                {frames[0], static_cast<std::int64_t>(frames.size() / 2), lostBefore});
            return true;
        });
    EXPECT_EQ(outcome, GappedReadOutcome::Done);
    return buffers;
}

// The buffers a live run took, with its gaps where it met them; with other settings every value
// stays on the grid of the sound without its gaps: the frames of a value a gap cut short count as
// lost, and so do the kept frames after it up to the next value's start.
TEST(ReadWithGapsTest, GapsComeBackWhereTheyWereAndValuesKeepTheirTrueTimes) {
    const struct {
        const char* name;
        std::int64_t length;
        std::vector<SoundGap> gaps;
        int framesPerBuffer;
        int framesPerValue;
        std::vector<Buffer> expected;
    } cases[] = {
        {"no gap", 25, {}, 10, 1, {{0, 10, 0}, {10, 10, 0}, {20, 5, 0}}},
        {"a live run's gap, before a whole buffer",
         32,
         {{16, 12}},
         8,
         4,
         {{0, 8, 0}, {8, 8, 0}, {16, 8, 12}, {24, 8, 0}}},
        {"raw values: a gap anywhere, the buffer before it cut short",
         30,
         {{15, 7}},
         10,
         1,
         {{0, 10, 0}, {10, 5, 0}, {15, 10, 7}, {25, 5, 0}}},
        // Frames 8 and 9 begin a value the gap cuts short; after it the sound without gaps is
        // at 15, so kept frame 10 is dropped and the values go on from 16 (kept frame 11).
        {"a gap inside a value",
         30,
         {{10, 5}},
         8,
         4,
         {{0, 8, 0}, {8, 2, 0}, {11, 8, 8}, {19, 8, 0}, {27, 3, 0}}},
        {"a second gap among the frames dropped after the first",
         30,
         {{10, 5}, {11, 2}},
         8,
         4,
         {{0, 8, 0}, {8, 2, 0}, {13, 8, 12}, {21, 8, 0}, {29, 1, 0}}},
        {"a gap past the end of the sound", 12, {{20, 4}}, 8, 1, {{0, 8, 0}, {8, 4, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.length, c.gaps, c.framesPerBuffer, c.framesPerValue), c.expected);
    }
}

// Gaps near the largest integer (a damaged run's) are read without overflow: every buffer comes,
// its loss before it no more than any sound can have lost, never negative.
TEST(ReadWithGapsTest, GapsNearTheLargestIntegerDoNotOverflow) {
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1000;
    const auto buffers = Read(30, {{10, huge}, {20, huge}}, 10, 4);
    std::int64_t frames = 0;
    for (const Buffer& buffer : buffers) {
        EXPECT_GE(buffer.lostBefore, 0);
        EXPECT_LE(buffer.lostBefore, MaxGappedFrames + 4);
        frames += buffer.frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_EQ(buffers.front().lostBefore, 0);
}

}  // namespace
}  // namespace sonotime
