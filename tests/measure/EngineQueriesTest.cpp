/*
 * Feeds known values to an engine and checks what can be read back: means, windows with their
 * crossing marks, the automatic threshold and snapshots of the crossing tables. The fixture's 1 ms
 * period turns positions into times, so expected numbers can be counted by hand from the first
 * stored value at time 0. The two values discarded at the start take no time. The last test runs
 * two engines on the same values and compares their tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "CrossingSnapshot.h"
#include "EngineFixture.h"

namespace sonotime {
namespace {

using EngineQueriesTest = EngineFixture;

TEST_F(EngineQueriesTest, RecentMeanAveragesTheNewestValues) {
    EXPECT_EQ(engine.RecentMean(10), 0.0);
    FeedAfterReset({1.0, 2.0, 3.0});
    EXPECT_DOUBLE_EQ(engine.RecentMean(10), 2.0);
    // Twelve values are stored now and the oldest two fall out of the mean: 3 to 12 average 7.5.
    Feed({4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_DOUBLE_EQ(engine.RecentMean(10), 7.5);
}

TEST_F(EngineQueriesTest, RecentMeanAndHistoryWindowFollowAWrappedRing) {
    engine.SetCapacity(5);
    FeedAfterReset({1, 2, 3, 4, 5, 6, 7});
    // Seven values in five places leave 3 to 7 in the ring, so the newest three are 5, 6 and 7.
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
    // No value is fed after this change, so the stored crossing times stay while the marks take
    // the new level at the query.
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
    // The bounds come from the window's own start and period, not from literals, so that no
    // rounding difference moves the times off them. The query above is there to get them.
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
    // The newest 500 of the 602 stored values would begin at 0.102 s. The capture begins at 0.002
    // s, with the first high value, and takes no more once it holds 500.
    EXPECT_EQ(engine.GetCapturedWindow(1000, window), 500);
    EXPECT_EQ(window.count, 500);
    EXPECT_DOUBLE_EQ(window.startTime, 0.002);
    EXPECT_EQ(window.values[499], High);
    ASSERT_EQ(window.markCount, 0);  // the crossing lies before the first captured value
}

TEST_F(EngineQueriesTest, AutoThresholdTakesTheBandBetweenTheHistorysLevels) {
    FeedAfterReset({});
    for (int p = 0; p < 4; ++p) {
        Repeat(0.02, 15);
        Repeat(0.35, 5);
    }
    const auto choice = engine.AutoThreshold();
    ASSERT_TRUE(choice.has_value() && choice->Found());
    // Halfway between 0.02 and 0.35, although three quarters of the values are low and their plain
    // mean is 0.1025. The hysteresis comes to 5 % of the 0.33 between the levels.
    EXPECT_NEAR(engine.threshold, 0.185, 1e-12);
    EXPECT_NEAR(engine.hysteresis, 0.0165, 1e-12);
}

TEST_F(EngineQueriesTest, AutoThresholdOnAnEmptyHistoryChangesNothing) {
    EXPECT_FALSE(engine.AutoThreshold().has_value());
    EXPECT_EQ(engine.threshold, 0.1);
    EXPECT_EQ(engine.hysteresis, 0.01);
}

TEST_F(EngineQueriesTest, CrossingSnapshotHasTheCellsTheTablesShow) {
    FeedAfterReset({Low});
    Passage();
    Passage();
    Repeat(High, 3);  // the third object is still in the beam
    const CrossingSnapshot tables = CrossingSnapshot::Of(engine);
    // The views leave out the cells that the open third row lacks; the arrays behind them keep
    // three aligned rows with NaN there.
    EXPECT_EQ(tables.EntryTimes().size(), 3u);
    EXPECT_EQ(tables.Intervals().size(), 2u);
    EXPECT_EQ(tables.ExitTimes().size(), 2u);
    EXPECT_EQ(tables.Speeds().size(), 2u);
    EXPECT_DOUBLE_EQ(tables.intervals[0], 0.010);
    // The newest row's missing cells hold no value.
    EXPECT_TRUE(std::isnan(tables.intervals[2]));
    EXPECT_TRUE(std::isnan(tables.speeds[2]));
    EXPECT_TRUE(std::isnan(tables.exitTimes[2]));
    EXPECT_FALSE(tables.pendulumMode);

    engine.Reset();
    // With no rows the number of intervals must not become rows - 1 = -1.
    EXPECT_TRUE(CrossingSnapshot::Of(engine).Intervals().empty());
}

TEST_F(EngineQueriesTest, AnEngineKeepingEveryPassageShowsTheDroppedOnesBeforeItsTables) {
    MeasurementEngine everyPassage(1000);
    everyPassage.threshold = engine.threshold;
    everyPassage.hysteresis = engine.hysteresis;
    everyPassage.distance = engine.distance;
    everyPassage.SetSamplePeriod(engine.samplePeriod);
    everyPassage.KeepEveryPassage(true);
    const auto feedBoth = [&](double value, int count) {
        for (int i = 0; i < count; ++i) {
            engine.AddValue(value);
            everyPassage.AddValue(value);
        }
    };
    feedBoth(Low, 3);  // two discarded values, then the light beam
    for (int passage = 0; passage < 900; ++passage) {
        feedBoth(High, 2);
        feedBoth(Low, 2);
    }

    const CrossingSnapshot bounded = CrossingSnapshot::Of(engine);
    const CrossingSnapshot all = CrossingSnapshot::Of(everyPassage);
    EXPECT_EQ(engine.droppedPassages, 601);
    EXPECT_EQ(everyPassage.droppedPassages, 601);
    ASSERT_EQ(bounded.rows, 299);
    ASSERT_EQ(all.rows, 900);
    EXPECT_EQ(all.endedRows, 900);
    EXPECT_EQ(all.Intervals().size(), 899u);
    for (int k = 0; k < all.rows; ++k) {
        // A passage takes four values, so entries lie 4 ms apart; the first is halfway between the
        // low value at 0 and the high one at 1 ms.
        ASSERT_NEAR(all.entryTimes[k], 0.0005 + 0.004 * k, 1e-9) << k;
        ASSERT_NEAR(all.exitTimes[k] - all.entryTimes[k], 0.002, 1e-9) << k;
    }
    // The same detector: the newest rows are the bounded tables, bit for bit.
    const auto sameNewest = [&](std::span<const double> every, std::span<const double> newest) {
        // The comparison is exact and NaN never equals itself, so it can hold only for views
        // without an empty cell. The first view must be at least as long as the second for last().
        return std::ranges::equal(every.last(newest.size()), newest);
    };
    EXPECT_TRUE(sameNewest(all.EntryTimes(), bounded.EntryTimes()));
    EXPECT_TRUE(sameNewest(all.Intervals(), bounded.Intervals()));
    EXPECT_TRUE(sameNewest(all.ExitTimes(), bounded.ExitTimes()));
    EXPECT_TRUE(sameNewest(all.Speeds(), bounded.Speeds()));

    // Kept but not shown (the window): what is shown is the bounded tables, every passage is
    // still there for the run.
    everyPassage.ShowEarlierPassages(false);
    EXPECT_TRUE(CrossingSnapshot::Of(everyPassage).SameRows(bounded));
    EXPECT_TRUE(CrossingSnapshot::EveryPassageOf(everyPassage).SameRows(all));
    everyPassage.ShowEarlierPassages(true);

    everyPassage.Reset();
    EXPECT_EQ(CrossingSnapshot::Of(everyPassage).rows, 0);
    // Reset clears the rows and the dropped count but leaves the mode on.
    EXPECT_EQ(everyPassage.droppedPassages, 0);
    EXPECT_TRUE(everyPassage.KeepsEveryPassage());
}

}  // namespace
}  // namespace sonotime
