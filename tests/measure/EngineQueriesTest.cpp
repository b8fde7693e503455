#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sonotime {
namespace {

using EngineQueriesTest = EngineFixture;

TEST_F(EngineQueriesTest, RecentMeanAveragesTheNewestValues) {
    EXPECT_EQ(engine.RecentMean(10), 0.0);
    FeedAfterReset({1.0, 2.0, 3.0});
    EXPECT_DOUBLE_EQ(engine.RecentMean(10), 2.0);
    Feed({4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_DOUBLE_EQ(engine.RecentMean(10), 7.5);
}

TEST_F(EngineQueriesTest, RecentMeanAndHistoryWindowFollowAWrappedRing) {
    engine.SetCapacity(5);
    FeedAfterReset({1, 2, 3, 4, 5, 6, 7});
    EXPECT_DOUBLE_EQ(engine.RecentMean(3), 6.0);
    EngineWindow window;
    EXPECT_EQ(engine.GetHistoryWindow(5, window), 5);
    EXPECT_EQ(window.count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(window.values[i], 3.0 + i);
    }
    EXPECT_DOUBLE_EQ(window.startTime, 0.002);  // the time stamp of the value 3
    EXPECT_EQ(window.period, 0.001);
    EXPECT_EQ(engine.GetHistoryWindow(50, window), 5);
}

TEST_F(EngineQueriesTest, MarksAlternateInTimeOrderAtTheCurrentThreshold) {
    FeedAfterReset({Low});
    Passage();
    Repeat(High, 3);  // rise 1, still in the beam
    engine.threshold = 0.12;
    EngineWindow window;
    engine.GetHistoryWindow(engine.fillCount, window);
    ASSERT_EQ(window.markCount, 3);
    EXPECT_EQ(window.markTimes[0], engine.risingTimes[0]);
    EXPECT_EQ(window.markTimes[1], engine.fallingTimes[0]);
    EXPECT_EQ(window.markTimes[2], engine.risingTimes[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window.markLevels[i], 0.12);
    }
}

TEST_F(EngineQueriesTest, MarksExactlyOnTheWindowBoundsAreLeftOut) {
    FeedAfterReset({Low, Low, Low, Low});
    engine.risingCount = 2;
    engine.fallingCount = 1;
    EngineWindow window;
    engine.GetHistoryWindow(2, window);  // covers (0.002, 0.004)
    engine.risingTimes = {window.startTime, 0.003};
    engine.fallingTimes = {window.startTime + 2 * window.period};
    engine.GetHistoryWindow(2, window);
    ASSERT_EQ(window.markCount, 1);
    EXPECT_EQ(window.markTimes[0], 0.003);
}

TEST_F(EngineQueriesTest, CapturedWindowDeliversTheCaptureFromItsStart) {
    EngineWindow window;
    Repeat(Low, 7);
    EXPECT_EQ(engine.GetCapturedWindow(1000, window), 0);
    EXPECT_EQ(window.markCount, 0);
    EXPECT_EQ(window.startTime, engine.currentTime);  // empty capture: the present time

    engine.SetCapacity(500);
    FeedAfterReset({Low, Low});
    Repeat(High, 600);
    EXPECT_EQ(engine.GetCapturedWindow(1000, window), 500);
    EXPECT_EQ(window.count, 500);
    EXPECT_DOUBLE_EQ(window.startTime, 0.002);
    EXPECT_EQ(window.values[499], High);
    ASSERT_EQ(window.markCount, 0);  // the crossing lies before the first captured value
}

struct AutoThresholdCase {
    std::initializer_list<double> values;
    double threshold;
    double hysteresis;
};

TEST_F(EngineQueriesTest, AutoThresholdUsesTheExtremesOfTheHistory) {
    const AutoThresholdCase cases[] = {
        {{0.5, 0.0, 1.0, 0.25}, 0.3, 0.01},
        {{1.0, 0.2, 0.6}, 0.34, 0.008},
        {{0.2, 0.2}, 0.1, 0.0},
    };
    for (const auto& c : cases) {
        engine.Reset();
        FeedAfterReset(c.values);
        engine.AutoThreshold();
        EXPECT_DOUBLE_EQ(engine.threshold, c.threshold);
        EXPECT_DOUBLE_EQ(engine.hysteresis, c.hysteresis);
    }
}

TEST_F(EngineQueriesTest, AutoThresholdOnAnEmptyHistoryChangesNothing) {
    engine.AutoThreshold();
    EXPECT_EQ(engine.threshold, 0.1);
    EXPECT_EQ(engine.hysteresis, 0.01);
}

}  // namespace
}  // namespace sonotime
