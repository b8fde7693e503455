#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace sonotime {
namespace {

// A change of threshold or hysteresis is no crossing: the detector takes its level
// from the latest value against the new band and anchors there.
using EngineBandChangeTest = EngineFixture;

constexpr double Empty = MeasurementEngine::NoValue;

// Entry times never decrease and no recorded dark time is negative.
void ExpectTimesInOrder(const MeasurementEngine& engine) {
    for (int k = 1; k < engine.risingCount; ++k) {
        EXPECT_LE(engine.risingTimes[k - 1], engine.risingTimes[k]) << "entry " << k;
    }
    for (int k = 0; k < engine.fallingCount; ++k) {
        if (!std::isnan(engine.fallingTimes[k])) {
            EXPECT_GE(engine.fallingTimes[k], engine.risingTimes[k]) << "passage " << k;
            EXPECT_GT(engine.speeds[k], 0.0) << "passage " << k;
        }
    }
}

struct BandChangeCase {
    std::string name;
    double hysteresis;           // before the change (threshold 0.1)
    std::vector<double> before;  // after the two discarded values, 1 ms apart
    double newThreshold;
    double newHysteresis;
    std::vector<double> after;  // ends low under both bands
    std::vector<double> exits;  // exit time of each row recorded, Empty for none
};

TEST_F(EngineBandChangeTest, AChangeRecordsNoCrossingOfItsOwn) {
    const std::vector<BandChangeCase> cases = {
        {"raised above the signal while high: the row keeps its entry, its exit is empty",
         0.01,
         {Low, High, High},
         0.5,
         0.01,
         {High, High, Low, Low},
         {Empty}},
        {"the same without hysteresis",
         0.0,
         {Low, High, High},
         0.5,
         0.0,
         {High, High, Low, Low},
         {Empty}},
        {"lowered below a flat signal while low: no entry appears",
         0.01,
         {0.05, 0.05, 0.05},
         0.03,
         0.01,
         {0.05, 0.05, Low, Low},
         {}},
        {"the same without hysteresis",
         0.0,
         {0.05, 0.05, 0.05},
         0.03,
         0.0,
         {0.05, 0.05, Low, Low},
         {}},
        {"raised while high, the signal still above it: the exit is interpolated from there",
         0.01,
         {Low, High, High},
         0.15,
         0.01,
         {High, Low},
         {0.00325}},
        {"lowered while low, the signal still below it: the passage is timed at the new level",
         0.01,
         {Low, Low},
         0.05,
         0.01,
         {Low, High, Low},
         {0.00375}},
        {"inside the band on the level's side: the anchor moves to the latest value",
         0.01,
         {Low, High, High},
         0.15,
         0.1,
         {0.12, Low},
         {0.0025}},
        {"inside the band across the threshold while high: the exit is unknown",
         0.01,
         {Low, High, High},
         0.25,
         0.1,
         {Low},
         {Empty}},
        {"inside the band across the threshold while low: the entry is unknown",
         0.01,
         {Low, Low},
         -0.02,
         0.05,
         {High, High, -0.1, Low},
         {}},
    };
    for (const BandChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.threshold = 0.1;
        engine.hysteresis = c.hysteresis;
        engine.Reset();
        engine.AddValue(99.0);
        engine.AddValue(-99.0);
        for (const double y : c.before) {
            engine.AddValue(y);
        }
        engine.threshold = c.newThreshold;
        engine.hysteresis = c.newHysteresis;
        for (const double y : c.after) {
            engine.AddValue(y);
        }
        ASSERT_EQ(engine.risingCount, static_cast<int>(c.exits.size()));
        ASSERT_EQ(engine.fallingCount, engine.risingCount) << "rows stay aligned";
        for (int k = 0; k < engine.fallingCount; ++k) {
            if (std::isnan(c.exits[k])) {
                EXPECT_TRUE(std::isnan(engine.fallingTimes[k])) << engine.fallingTimes[k];
                EXPECT_TRUE(std::isnan(engine.speeds[k])) << engine.speeds[k];
            } else {
                EXPECT_NEAR(engine.fallingTimes[k], c.exits[k], 1e-12);
            }
        }
        ExpectTimesInOrder(engine);

        // Back to the old band on a low signal: the next passage is recorded whole.
        engine.threshold = 0.1;
        engine.hysteresis = c.hysteresis;
        Passage(3, 3);
        ASSERT_EQ(engine.risingCount, static_cast<int>(c.exits.size()) + 1);
        ASSERT_EQ(engine.fallingCount, engine.risingCount);
        EXPECT_NEAR(engine.speeds[engine.fallingCount - 1], 0.022 / 0.003, 1e-9);
        ExpectTimesInOrder(engine);
    }
}

TEST_F(EngineBandChangeTest, PendulumModeCountsAPassageEndedByAChange) {
    // Passages of 25 ms; the threshold is raised above the signal while passage 2
    // (skipped) is dark and restored once it is light. Passages 1, 3 and 5 are
    // recorded, a full period apart.
    engine.SetPendulumMode(true);
    FeedAfterReset({Low, Low});
    const auto passageCutByAChange = [this] {
        Repeat(High, 3);
        engine.threshold = 0.5;
        Repeat(High, 2);
        Repeat(Low, 20);
        engine.threshold = 0.1;
    };
    Passage(5, 20);  // 1
    passageCutByAChange();
    Passage(5, 20);  // 3
    Passage(5, 20);  // 4
    Passage(5, 20);  // 5
    ASSERT_EQ(engine.risingCount, 3);
    ASSERT_EQ(engine.fallingCount, 3);
    EXPECT_NEAR(engine.risingIntervals[0], 0.050, 1e-12);
    EXPECT_NEAR(engine.risingIntervals[1], 0.050, 1e-12);

    // A recorded passage whose exit the change hides keeps its row, exit empty.
    engine.Reset();
    FeedAfterReset({Low, Low});
    Passage(5, 20);  // 1
    Passage(5, 20);  // 2
    passageCutByAChange();
    Passage(5, 20);  // 4
    Passage(5, 20);  // 5
    ASSERT_EQ(engine.risingCount, 3);
    ASSERT_EQ(engine.fallingCount, 3);
    EXPECT_TRUE(std::isnan(engine.speeds[1]));
    EXPECT_NEAR(engine.speeds[2], 0.022 / 0.005, 1e-9);
    EXPECT_NEAR(engine.risingIntervals[1], 0.050, 1e-12);
}

TEST_F(EngineBandChangeTest, SpeedsStayOnTheirOwnPassagesWhileTheThresholdMoves) {
    // Passages of different dark lengths; the threshold jumps above the signal and
    // back at random moments. Every recorded speed is its own passage's or empty.
    struct Truth {
        double entry;
        double exit;
    };
    std::vector<Truth> passages;
    std::mt19937 random(18);
    std::bernoulli_distribution move(0.08);
    const auto feed = [&](double y) {
        if (move(random)) {
            engine.threshold = engine.threshold == 0.1 ? 0.5 : 0.1;
        }
        engine.AddValue(y);
    };
    FeedAfterReset({Low});
    for (int p = 0; p < 250; ++p) {
        const int dark = 3 + p % 7;
        const double entry = engine.currentTime - 0.0005;
        for (int i = 0; i < dark; ++i) {
            feed(High);
        }
        passages.push_back({entry, engine.currentTime - 0.0005});
        for (int i = 0; i < 4 + p % 5; ++i) {
            feed(Low);
        }
    }
    ASSERT_GT(engine.fallingCount, 20);
    int timed = 0;
    int empty = 0;
    for (int k = 0; k < engine.fallingCount; ++k) {
        SCOPED_TRACE(k);
        const double entry = engine.risingTimes[k];
        auto own = passages.begin();
        while (own != passages.end() && std::abs(own->entry - entry) > 1e-9) {
            ++own;
        }
        ASSERT_NE(own, passages.end()) << "an entry " << entry << " that no passage made";
        if (std::isnan(engine.speeds[k])) {
            EXPECT_TRUE(std::isnan(engine.fallingTimes[k]));
            ++empty;
        } else {
            EXPECT_NEAR(engine.fallingTimes[k], own->exit, 1e-9);
            EXPECT_NEAR(engine.speeds[k], 0.022 / (own->exit - own->entry), 1e-6);
            ++timed;
        }
    }
    EXPECT_GT(timed, 0);
    EXPECT_GT(empty, 0);
    ExpectTimesInOrder(engine);
}

}  // namespace
}  // namespace sonotime
