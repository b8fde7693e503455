/*
 * Feeds synthetic stereo input to a FlatInputWatch and checks its two answers: whether the input
 * is flat at this moment, and whether it has been flat at some time since Start. Inputs are joined
 * from pieces of constant or alternating samples and passed to Take in order, as a device would do
 * it. The pieces lie at or around the five-second limit, where a wrong count would show.
 */
#include "FlatInputWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sonotime {
namespace {

constexpr int Rate = 8000;

// `seconds` of stereo frames: both channels `value`, or `value` and `value` + 1 in
// turn when `varying`.
std::vector<std::int16_t> Frames(double seconds, std::int16_t value, bool varying = false) {
    std::vector<std::int16_t> frames;
    for (int i = 0; i < static_cast<int>(seconds * Rate); ++i) {
        // With `varying`, value 5 gives the frames 5, 6, 5, 6, so no two neighbouring frames are
        // equal.
        const auto sample = static_cast<std::int16_t>(value + (varying ? i % 2 : 0));
        frames.push_back(sample);
        frames.push_back(sample);
    }
    return frames;
}

struct Piece {
    double seconds;
    std::int16_t value;
    bool varying;
};

TEST(FlatInputWatchTest, NoticesFiveSecondsOfOneUnchangingValue) {
    struct Case {
        const char* name;
        std::vector<Piece> input;  // handed over in buffers of 0.1 s
        // The state after the last buffer; `wasFlat` stays true once a flat stretch has been seen,
        // even if the signal returns.
        bool flatNow;
        bool wasFlat;
    };
    const Case cases[] = {
        {"silence of a null device", {{5.0, 0, false}}, true, true},
        {"not quite five seconds", {{4.9, 0, false}}, false, false},
        {"any unchanging value", {{2.0, 700, true}, {5.0, -312, false}}, true, true},
        {"a signal that goes on", {{10.0, 0, true}}, false, false},
        {"flat stretches of four seconds",
         {{4.0, 0, false}, {0.1, 5, true}, {4.0, 0, false}},
         false,
         false},
        {"the signal comes back", {{6.0, 0, false}, {1.0, 0, true}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatInputWatch watch;
        watch.Start(Rate);
        std::vector<std::int16_t> all;
        for (const Piece& p : c.input) {
            const auto frames = Frames(p.seconds, p.value, p.varying);
            all.insert(all.end(), frames.begin(), frames.end());
        }
        // Counted in values, not frames: 2 * 8000 / 10 = 1600 values, which are 800 stereo frames.
        const std::size_t buffer = 2 * Rate / 10;
        for (std::size_t at = 0; at < all.size(); at += buffer) {
            watch.Take(std::span(all).subspan(at, std::min(buffer, all.size() - at)));
        }
        EXPECT_EQ(watch.FlatNow(), c.flatNow);
        EXPECT_EQ(watch.WasFlat(), c.wasFlat);
    }
}

TEST(FlatInputWatchTest, OneChannelWithASignalIsNoSilenceAndStartForgets) {
    FlatInputWatch watch;
    watch.Start(Rate);
    std::vector<std::int16_t> frames = Frames(6.0, 0);
    // Odd indices are right samples, so a step of 4 gives right values 9, 0, 9, 0 while the left
    // channel stays 0 for six seconds; a watch on the left channel alone would call this flat.
    for (std::size_t i = 1; i < frames.size(); i += 4) {
        frames[i] = 9;  // the right channel changes every other frame
    }
    watch.Take(frames);
    EXPECT_FALSE(watch.WasFlat());
    watch.Take(Frames(6.0, 0));
    EXPECT_TRUE(watch.FlatNow());
    // The watch is flat at this point, so the two checks below can pass only if Start clears both
    // answers.
    watch.Start(Rate);
    EXPECT_FALSE(watch.FlatNow());
    EXPECT_FALSE(watch.WasFlat());
}

}  // namespace
}  // namespace sonotime
