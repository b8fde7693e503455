#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace sonotime {
namespace {

// Values lost on the way: the clock goes on, and a crossing in the gap has no
// known time.
using EngineGapTest = EngineFixture;

// Two passages with a gap of 37 values between them, or 37 low values there.
void FeedTwoPassages(MeasurementEngine& engine, bool gap) {
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    engine.distance = 0.022;
    engine.SetSamplePeriod(0.001);
    const auto feed = [&engine](double value, int count) {
        for (int i = 0; i < count; ++i) {
            engine.AddValue(value);
        }
    };
    feed(0.0, 4);
    feed(0.05, 1);
    feed(0.2, 5);
    feed(0.0, 5);
    if (gap) {
        engine.SkipLostValues(37);
    } else {
        feed(0.0, 37);
    }
    feed(0.04, 1);
    feed(0.3, 7);
    feed(0.0, 4);
}

TEST(EngineGapClockTest, TimesAfterAGapKeepTheirPlaceOnTheClock) {
    MeasurementEngine engine(1000);
    MeasurementEngine withoutGap(1000);
    FeedTwoPassages(engine, true);
    FeedTwoPassages(withoutGap, false);
    ASSERT_EQ(engine.risingCount, 2);
    ASSERT_EQ(engine.fallingCount, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(engine.risingTimes[k], withoutGap.risingTimes[k], 1e-12) << k;
        EXPECT_NEAR(engine.fallingTimes[k], withoutGap.fallingTimes[k], 1e-12) << k;
        EXPECT_NEAR(engine.speeds[k], withoutGap.speeds[k], 1e-9) << k;
    }
    EXPECT_NEAR(engine.risingIntervals[0], withoutGap.risingIntervals[0], 1e-12)
        << "the interval spanning the gap has its true length";
    EXPECT_NEAR(engine.currentTime, withoutGap.currentTime, 1e-12);
    // The history holds what came in, with the true time stamps, and nothing for
    // the gap.
    EXPECT_EQ(engine.fillCount, withoutGap.fillCount - 37);
    EXPECT_NEAR(engine.historyTimes[engine.fillCount - 1],
                withoutGap.historyTimes[withoutGap.fillCount - 1], 1e-12);
    EXPECT_EQ(engine.historyValues[13], 0.04) << "the first value after the gap follows at once";
}

struct GapCase {
    std::string name;
    std::vector<double> before;  // after the two discarded values
    std::vector<double> after;   // then a normal passage follows
    // Rows recorded before the normal passage, and whether the last has an exit.
    int rows;
    bool exitKnown;
};

TEST_F(EngineGapTest, ACrossingInTheGapIsNeverGivenATime) {
    const std::vector<GapCase> cases = {
        {"entry in the gap: the passage is missing", {Low, Low}, {High, High, Low}, 0, false},
        {"entry in the gap, the band after it: still missing",
         {Low, Low},
         {Inside, High, Low},
         0,
         false},
        {"exit in the gap: the row keeps its entry, no exit",
         {Low, High, High},
         {Low, Low},
         1,
         false},
        {"exit after the gap but against an anchor before it",
         {Low, High},
         {Inside, Low},
         1,
         false},
        {"high on both sides: the exit may belong to a passage entered in the gap",
         {Low, High},
         {High, Low},
         1,
         false},
        {"low on both sides, then an entry seen whole", {Low}, {Low, High, Low}, 1, true},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Reset();
        engine.AddValue(99.0);
        engine.AddValue(-99.0);
        for (const double y : c.before) {
            engine.AddValue(y);
        }
        engine.SkipLostValues(50);
        for (const double y : c.after) {
            engine.AddValue(y);
        }
        ASSERT_EQ(engine.risingCount, c.rows);
        ASSERT_EQ(engine.fallingCount, c.rows) << "rows stay aligned";
        if (c.rows == 1) {
            EXPECT_GT(engine.risingTimes[0], 0.0);
            EXPECT_EQ(std::isnan(engine.fallingTimes[0]), !c.exitKnown);
            EXPECT_EQ(std::isnan(engine.speeds[0]), !c.exitKnown);
            if (c.exitKnown) {
                EXPECT_GT(engine.fallingTimes[0], engine.risingTimes[0]);
                EXPECT_GT(engine.speeds[0], 0.0);
            }
        }
        // A passage seen whole after the gap is recorded as usual.
        Passage(3, 3);
        ASSERT_EQ(engine.risingCount, c.rows + 1);
        ASSERT_EQ(engine.fallingCount, c.rows + 1);
        EXPECT_FALSE(std::isnan(engine.fallingTimes[c.rows]));
    }
}

TEST_F(EngineGapTest, LostValuesStandInForTheDiscardedOnesFirst) {
    engine.Reset();
    engine.SkipLostValues(1);
    Feed({-99.0, Low, Low});
    ASSERT_EQ(engine.fillCount, 2);
    EXPECT_EQ(engine.historyTimes[0], 0.0);
    engine.Reset();
    engine.SkipLostValues(5);  // two discarded, three take time
    Feed({Low});
    ASSERT_EQ(engine.fillCount, 1);
    EXPECT_NEAR(engine.historyTimes[0], 0.003, 1e-15);
}

TEST_F(EngineGapTest, PendulumModeKeepsItsAlternationAcrossAGap) {
    // A passage whose entry or exit falls in the gap still counts as a passage, so
    // the recorded ones stay whole periods apart: with passages 1 to 6 and the
    // gap over the entry of 3 (to be recorded), 1 and 5 are recorded.
    engine.SetPendulumMode(true);
    FeedAfterReset({Low, Low});
    Passage(5, 20);  // 1: recorded, entry at 2.5 ms
    Passage(5, 20);  // 2: skipped
    engine.SkipLostValues(3);
    Repeat(High, 2);  // 3: entry lost
    Repeat(Low, 20);
    Passage(5, 20);  // 4: skipped
    Passage(5, 20);  // 5: recorded
    Passage(5, 20);  // 6: skipped
    ASSERT_EQ(engine.risingCount, 2);
    ASSERT_EQ(engine.fallingCount, 2);
    EXPECT_NEAR(engine.risingIntervals[0], 0.100, 1e-12) << "four passages of 25 ms apart";

    // The gap over the exit of a recorded passage leaves it without an exit.
    engine.Reset();
    FeedAfterReset({Low, Low});
    Passage(5, 20);   // 1: recorded
    Passage(5, 20);   // 2: skipped
    Repeat(High, 3);  // 3: entry seen
    engine.SkipLostValues(10);
    Repeat(Low, 12);  // its exit lost
    Passage(5, 20);   // 4: skipped
    Passage(5, 20);   // 5: recorded
    ASSERT_EQ(engine.risingCount, 3);
    ASSERT_EQ(engine.fallingCount, 3);
    EXPECT_TRUE(std::isnan(engine.fallingTimes[1]));
    EXPECT_TRUE(std::isnan(engine.speeds[1]));
    EXPECT_NEAR(engine.risingIntervals[0], 0.050, 1e-12);
    EXPECT_NEAR(engine.risingIntervals[1], 0.050, 1e-12);
    EXPECT_FALSE(std::isnan(engine.speeds[2]));
}

}  // namespace
}  // namespace sonotime
