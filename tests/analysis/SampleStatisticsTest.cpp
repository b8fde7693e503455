/*
 * Checks the path from measured times to a result: CrossingTables reads an engine's passages,
 * SampleStatistics reduces a list of values to its mean and spread, and PendulumGravity turns the
 * statistics of periods into g. At each stage a result that has too few values behind it is empty.
 */
#include "SampleStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "CrossingTables.h"
#include "EngineFixture.h"
#include "PendulumGravity.h"

namespace sonotime {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// An empty optional means the statistic must be absent, not zero: a single value has a mean but no
// deviation.
struct Expected {
    int count;
    std::optional<double> mean, deviation, error, minimum, maximum;
};

void ExpectNear(const std::optional<double>& actual, const std::optional<double>& expected,
                const char* what) {
    // Leaves this helper when only one side has a value, so the dereference below is reached with
    // both present.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        // The tolerance grows with the expected value: about 2e-12 near 1, but about 1e-3 near
        // 1e9.
        EXPECT_NEAR(*actual, *expected, 1e-12 * (1 + std::abs(*expected))) << what;
    }
}

TEST(SampleStatisticsTest, KnownSetsAndTheEdgesOfTheCount) {
    // The deviation divides by the count less one: for the eight values the squared differences
    // from 5 sum to 32, so it is sqrt(32 / 7) = 2.138, and the standard error is that over
    // sqrt(8), 0.756.
    const struct {
        std::vector<double> values;
        Expected expected;
    } cases[] = {
        {{}, {0, {}, {}, {}, {}, {}}},
        {{1.5}, {1, 1.5, {}, {}, 1.5, 1.5}},
        {{1.0, 3.0}, {2, 2.0, std::sqrt(2.0), 1.0, 1.0, 3.0}},
        {{0.7, 0.7, 0.7, 0.7}, {4, 0.7, 0.0, 0.0, 0.7, 0.7}},
        {{2, 4, 4, 4, 5, 5, 7, 9}, {8, 5.0, 2.138089935299395, 0.7559289460184544, 2, 9}},
        // Entries without a value (NaN) and infinite ones do not count.
        {{NaN, 1.0, Inf, 3.0, -Inf}, {2, 2.0, std::sqrt(2.0), 1.0, 1.0, 3.0}},
        {{NaN, NaN}, {0, {}, {}, {}, {}, {}}},
        // Values far from zero with a small spread keep their spread.
        {{1e9 + 1, 1e9 + 3}, {2, 1e9 + 2, std::sqrt(2.0), 1.0, 1e9 + 1, 1e9 + 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        const SampleStatistics s = SampleStatistics::Of(c.values);
        EXPECT_EQ(s.count, c.expected.count);
        ExpectNear(s.mean, c.expected.mean, "mean");
        ExpectNear(s.standardDeviation, c.expected.deviation, "deviation");
        ExpectNear(s.standardError, c.expected.error, "error");
        ExpectNear(s.minimum, c.expected.minimum, "minimum");
        ExpectNear(s.maximum, c.expected.maximum, "maximum");
    }
}

TEST(PendulumGravityTest, SmallAngleFormulaWithThePeriodsErrorCarriedOver) {
    const double length = 0.5;
    // The small-angle period for g = 9.81, about 1.42 s, so the test has to get 9.81 back from it.
    const double period = 2 * std::numbers::pi * std::sqrt(length / 9.81);
    // Symmetric about the true period, so the mean is exact while the deviation is 0.001 s.
    const SampleStatistics periods =
        SampleStatistics::Of(std::vector<double>{period - 0.001, period, period + 0.001});
    const PendulumGravity whole = PendulumGravity::From(length, periods, true);
    ASSERT_TRUE(whole.value && whole.standardError);
    EXPECT_NEAR(*whole.value, 9.81, 1e-9);
    // sigma_g / g = 2 sigma_T / T, with sigma_T = 0.001 / sqrt(3).
    EXPECT_NEAR(*whole.standardError, 9.81 * 2 * (0.001 / std::sqrt(3.0)) / period, 1e-9);

    // Every passage recorded: the intervals are half periods.
    const SampleStatistics halves =
        SampleStatistics::Of(std::vector<double>{period / 2, period / 2});
    // With false the mean interval is doubled before g is computed; taken as a whole period it
    // would give four times the value.
    const PendulumGravity fromHalves = PendulumGravity::From(length, halves, false);
    EXPECT_NEAR(*fromHalves.value, 9.81, 1e-9);
    EXPECT_NEAR(*fromHalves.period, period, 1e-12);
    // Two equal intervals have no spread, which gives an error of zero and not an empty one.
    EXPECT_EQ(*fromHalves.standardError, 0.0);

    // One period: g without an error; none: nothing at all.
    const PendulumGravity single =
        PendulumGravity::From(length, SampleStatistics::Of(std::vector<double>{period}), true);
    EXPECT_TRUE(single.value && !single.standardError);
    EXPECT_FALSE(PendulumGravity::From(length, SampleStatistics::Of({}), true).value);
}

class CrossingTablesTest : public EngineFixture {};

// An object in the beam has an entry but no exit yet. Three entries therefore give two intervals
// between successive entries, and two exits give two speeds.
TEST_F(CrossingTablesTest, HaveTheLengthsTheCrossingLayoutShows) {
    FeedAfterReset({Low});
    Passage();
    Passage();
    Repeat(High, 3);  // the third object is still in the beam
    const CrossingTables tables = CrossingTables::ReadFrom(engine);
    EXPECT_EQ(tables.entryTimes.size(), 3u);
    EXPECT_EQ(tables.intervals.size(), 2u);
    EXPECT_EQ(tables.exitTimes.size(), 2u);
    EXPECT_EQ(tables.speeds.size(), 2u);
    // In seconds, from one entry to the next: 10 ms between the two passages.
    EXPECT_DOUBLE_EQ(tables.intervals[0], 0.010);
    EXPECT_FALSE(tables.pendulumMode);

    // The tables are read afresh after the reset, since the ones above hold the state before it.
    engine.Reset();
    EXPECT_TRUE(CrossingTables::ReadFrom(engine).intervals.empty());
}

}  // namespace
}  // namespace sonotime
