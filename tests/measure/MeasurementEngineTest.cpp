#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"

namespace sonotime {
namespace {

using EngineTest = EngineFixture;

TEST_F(EngineTest, DiscardsTwoValuesAfterResetThenStampsFromZero) {
    Feed({0.5, 0.6});
    EXPECT_EQ(engine.fillCount, 0);
    EXPECT_EQ(engine.currentTime, 0.0);
    EXPECT_EQ(engine.capturedCount, 0);  // the discarded high values start no capture
    Feed({0.7, 0.8});
    EXPECT_EQ(engine.fillCount, 2);
    EXPECT_EQ(engine.historyValues[0], 0.7);
    EXPECT_EQ(engine.historyTimes[0], 0.0);
    EXPECT_EQ(engine.historyTimes[1], 0.001);
}

TEST_F(EngineTest, InterpolatesCrossingsAtTheThresholdAndComputesSpeed) {
    FeedAfterReset({});
    Repeat(Low, 11);  // the last low value carries time 0.010
    Feed({High});     // time 0.011
    ASSERT_EQ(engine.risingCount, 1);
    EXPECT_NEAR(engine.risingTimes[0], 0.0105, 1e-12);
    EXPECT_EQ(engine.fallingCount, 0);

    Repeat(High, 21);  // last high at 0.032
    Feed({Low});       // 0.033
    ASSERT_EQ(engine.fallingCount, 1);
    EXPECT_NEAR(engine.fallingTimes[0], 0.0325, 1e-12);
    EXPECT_NEAR(engine.speeds[0], 1.0, 1e-9);
}

TEST_F(EngineTest, ValuesInsideTheBandMoveNeitherLevelNorAnchor) {
    FeedAfterReset({Low, Inside, Inside, 0.095, 0.104, High});
    ASSERT_EQ(engine.risingCount, 1);
    // Interpolated between the low value at 0 ms and the high one at 5 ms.
    EXPECT_NEAR(engine.risingTimes[0], 0.0025, 1e-12);
}

TEST_F(EngineTest, UpperBandEdgeIsHighLowerEdgeIsInside) {
    const double upper = engine.threshold + engine.hysteresis;
    const double lower = engine.threshold - engine.hysteresis;
    FeedAfterReset({Low, upper});
    EXPECT_EQ(engine.risingCount, 1);
    Feed({lower, lower});
    EXPECT_EQ(engine.fallingCount, 0);
    Feed({std::nextafter(lower, -1.0)});
    EXPECT_EQ(engine.fallingCount, 1);
}

TEST_F(EngineTest, SignalHighFromTheStartRecordsNothingForThatPassage) {
    FeedAfterReset({High, High, Low});
    EXPECT_EQ(engine.risingCount, 0);
    EXPECT_EQ(engine.fallingCount, 0);
    Passage();
    EXPECT_EQ(engine.risingCount, 1);
    EXPECT_EQ(engine.fallingCount, 1);
}

TEST_F(EngineTest, PendulumModeStillCountsTheUnrecordedFirstPassage) {
    engine.SetPendulumMode(true);
    FeedAfterReset({High, Low});  // passage 1, high from the start: skipped from now on
    Passage();                    // passage 2: skipped
    EXPECT_EQ(engine.risingCount, 0);
    Passage();  // passage 3: recorded
    EXPECT_EQ(engine.risingCount, 1);
}

TEST_F(EngineTest, PendulumModeRecordsEveryOtherPassage) {
    engine.SetPendulumMode(true);
    FeedAfterReset({Low});
    for (int passage = 0; passage < 6; ++passage) {
        Passage(5, 15);  // one passage every 20 ms
    }
    EXPECT_EQ(engine.risingCount, 3);
    EXPECT_EQ(engine.fallingCount, 3);
    EXPECT_NEAR(engine.risingIntervals[0], 0.040, 1e-12);
    EXPECT_NEAR(engine.risingIntervals[1], 0.040, 1e-12);
}

TEST_F(EngineTest, SwitchingPendulumModeOffResumesRecording) {
    engine.SetPendulumMode(true);
    FeedAfterReset({Low});
    Passage();  // recorded; the next one would be skipped
    engine.SetPendulumMode(false);
    Passage();
    Passage();
    EXPECT_EQ(engine.risingCount, 3);
    EXPECT_EQ(engine.fallingCount, 3);
}

TEST_F(EngineTest, SwitchingPendulumModeOffInsideASkippedPassageRecordsNoOrphanExit) {
    engine.SetPendulumMode(true);
    FeedAfterReset({Low});
    Passage();        // passage 1 recorded
    Repeat(High, 5);  // passage 2 is being skipped
    engine.SetPendulumMode(false);
    Repeat(Low, 5);  // its exit has no recorded entry
    EXPECT_EQ(engine.risingCount, 1);
    EXPECT_EQ(engine.fallingCount, 1);
    EXPECT_NEAR(engine.speeds[0], 0.022 / 0.005, 1e-9);
    Passage();
    EXPECT_EQ(engine.risingCount, 2);
    EXPECT_EQ(engine.fallingCount, 2);
}

TEST_F(EngineTest, CrossingWithoutAnAnchorFromThisRunTakesTheValuesTimeStamp) {
    // The previous run leaves its anchor at the value 0.5, far from the new time frame.
    FeedAfterReset({Low});
    Repeat(0.5, 100);
    engine.Reset();
    FeedAfterReset({Inside, Inside, Inside, 0.5});
    ASSERT_EQ(engine.risingCount, 1);
    EXPECT_EQ(engine.risingTimes[0], 0.003);
    Feed({Low});
    ASSERT_EQ(engine.fallingCount, 1);
    EXPECT_TRUE(std::isfinite(engine.speeds[0]));
    EXPECT_GT(engine.speeds[0], 0.0);
}

TEST_F(EngineTest, APassageWithoutAPositiveDarkTimeKeepsItsTimesButHasNoSpeed) {
    // No dead band, and one value exactly on the threshold: entry and exit are
    // interpolated at the same instant.
    engine.threshold = 0.5;
    engine.hysteresis = 0.0;
    FeedAfterReset({Low, 0.5, Low, Low, 0.7, 0.7, Low});
    ASSERT_EQ(engine.risingCount, 2);
    ASSERT_EQ(engine.fallingCount, 2);
    EXPECT_EQ(engine.risingTimes[0], 0.001);
    EXPECT_EQ(engine.fallingTimes[0], 0.001);
    EXPECT_TRUE(std::isnan(engine.speeds[0]));
    // The next passage is measured as usual.
    EXPECT_NEAR(engine.speeds[1], 14.0, 1e-9);  // 0.022 m in 11/7 ms

    // A flag so long that the speed itself overflows has no speed either.
    engine.distance = 1e308;
    engine.hysteresis = 0.01;
    Feed({0.7, 0.7, Low});
    ASSERT_EQ(engine.fallingCount, 3);
    EXPECT_TRUE(std::isnan(engine.speeds[2])) << engine.speeds[2];
}

TEST_F(EngineTest, FullTablesDropTheOldestPassageWhenTheNextValueArrives) {
    FeedAfterReset({Low});
    for (int passage = 0; passage < 299; ++passage) {
        Passage(2, 2);
    }
    Feed({High});  // the 300th entry
    EXPECT_EQ(engine.risingCount, 300);
    EXPECT_EQ(engine.fallingCount, 299);
    const double secondEntry = engine.risingTimes[1];
    const double lastEntry = engine.risingTimes[299];

    Feed({High});  // drops passage 0 before it is examined
    EXPECT_EQ(engine.risingCount, 299);
    EXPECT_EQ(engine.fallingCount, 298);
    EXPECT_EQ(engine.risingTimes[0], secondEntry);
    Feed({Low});  // closes the newest passage
    EXPECT_EQ(engine.fallingCount, 299);
    EXPECT_NEAR(engine.fallingTimes[298] - engine.risingTimes[298], 0.002, 1e-12);
    EXPECT_EQ(engine.risingTimes[298], lastEntry);
    EXPECT_NEAR(engine.risingIntervals[297], 0.004, 1e-12);
}

TEST_F(EngineTest, TriggeredModeStopsTheDetectorWhenTheCaptureIsFull) {
    engine.SetCapacity(500);
    engine.triggeredMode = true;
    FeedAfterReset({Low, Low});
    EXPECT_EQ(engine.capturedCount, 0);
    Passage(5, 45);  // the capture starts at the first high value
    EXPECT_EQ(engine.capturedCount, 50);
    EXPECT_EQ(engine.capturedTimes[0], 0.002);
    for (int passage = 0; passage < 9; ++passage) {
        Passage(5, 45);
    }
    EXPECT_EQ(engine.capturedCount, 500);
    EXPECT_EQ(engine.risingCount, 10);
    const int writeIndexBefore = engine.writeIndex;
    const double timeBefore = engine.currentTime;
    Passage(5, 40);
    EXPECT_EQ(engine.risingCount, 10);
    EXPECT_EQ(engine.fallingCount, 10);
    EXPECT_EQ(engine.writeIndex, (writeIndexBefore + 45) % 500);
    EXPECT_GT(engine.currentTime, timeBefore);
}

TEST_F(EngineTest, CaptureFillsWithoutTriggeredModeAndRecordingGoesOn) {
    engine.SetCapacity(20);
    FeedAfterReset({Low});
    for (int passage = 0; passage < 5; ++passage) {
        Passage();
    }
    EXPECT_EQ(engine.capturedCount, 20);
    EXPECT_EQ(engine.risingCount, 5);
}

TEST_F(EngineTest, CapacityIsClampedAndASingleSlotRingWorks) {
    engine.SetCapacity(100000);
    EXPECT_EQ(engine.capacity, MeasurementEngine::MaxHistoryCapacity);
    engine.SetCapacity(0);
    EXPECT_EQ(engine.capacity, 1);
    engine.SetCapacity(1);
    FeedAfterReset({Low, High, Low, High});
    EXPECT_EQ(engine.fillCount, 1);
    EXPECT_EQ(engine.writeIndex, 0);
    EXPECT_EQ(engine.historyValues[0], High);
    EXPECT_EQ(engine.risingCount, 2);
}

TEST_F(EngineTest, ResetEmptiesTheTablesButKeepsSettings) {
    FeedAfterReset({Low});
    Passage();
    Passage();
    engine.Reset();
    EXPECT_EQ(engine.risingCount, 0);
    EXPECT_EQ(engine.fallingCount, 0);
    EXPECT_EQ(engine.fillCount, 0);
    EXPECT_EQ(engine.capturedCount, 0);
    EXPECT_EQ(engine.currentTime, 0.0);
    EXPECT_EQ(engine.threshold, 0.1);
    EXPECT_EQ(engine.samplePeriod, 0.001);
    FeedAfterReset({Low});  // the detector starts afresh
    Passage();
    EXPECT_EQ(engine.risingCount, 1);
    EXPECT_NEAR(engine.risingTimes[0], 0.0005, 1e-12);
}

}  // namespace
}  // namespace sonotime
