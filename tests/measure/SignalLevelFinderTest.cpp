#include "SignalLevelFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sonotime {
namespace {

std::optional<SignalLevels> LevelsOf(const std::vector<double>& values) {
    SignalLevelFinder finder;
    for (double v : values) {
        finder.AddToRange(v);
    }
    for (double v : values) {
        finder.AddToHistogram(v);
    }
    return finder.Levels();
}

// `count` values: `level`, plus Gaussian noise of `noise` when it is not 0.
void Append(std::vector<double>& values, double level, int count, double noise = 0.0) {
    static std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    for (int i = 0; i < count; ++i) {
        values.push_back(noise > 0 ? level + gauss(random) : level);
    }
}

TEST(SignalLevelFinderTest, FindsTheTwoLevelsDespiteStrayValuesAndUnevenShares) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double low, high, tolerance;
    };
    std::vector<Case> cases;
    {
        // A gate blocked 2 % of the time, its edges one value long.
        Case c{"DC gate", {}, 0.0, 0.5, 1e-9};
        for (int passage = 0; passage < 20; ++passage) {
            Append(c.values, 0.0, 980);
            c.values.push_back(0.25);
            Append(c.values, 0.5, 20);
        }
        cases.push_back(c);
    }
    {
        // FM: 800 Hz free, 1500 Hz blocked, and a few blocks without two zero
        // crossings (value 0).
        Case c{"FM", {}, 800.0, 1500.0, 1e-9};
        Append(c.values, 0.0, 3);
        for (int passage = 0; passage < 5; ++passage) {
            Append(c.values, 800.0, 60);
            Append(c.values, 1500.0, 40);
        }
        Append(c.values, 0.0, 2);
        cases.push_back(c);
    }
    {
        // Noisy levels and a few wild values on both sides.
        Case c{"noise and strays", {}, 0.1, 0.8, 0.005};
        Append(c.values, 0.1, 7000, 0.01);
        Append(c.values, 0.8, 3000, 0.01);
        Append(c.values, -1.0, 5);
        Append(c.values, 1.0, 5);
        cases.push_back(c);
    }
    {
        // An inverted gate: high while free, so the blocked level is the lower one.
        Case c{"inverted", {}, -0.6, -0.02, 1e-9};
        Append(c.values, -0.02, 5000);
        Append(c.values, -0.6, 400);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto levels = LevelsOf(c.values);
        ASSERT_TRUE(levels.has_value());
        EXPECT_NEAR(levels->low, c.low, c.tolerance);
        EXPECT_NEAR(levels->high, c.high, c.tolerance);
    }
}

TEST(SignalLevelFinderTest, ValuesThatDoNotFormTwoClustersGiveNoLevels) {
    EXPECT_FALSE(LevelsOf({}).has_value());
    EXPECT_FALSE(LevelsOf(std::vector<double>(1000, 0.3)).has_value());
    // Without a first pass there is no range to count in.
    SignalLevelFinder finder;
    finder.AddToHistogram(0.0);
    finder.AddToHistogram(1.0);
    EXPECT_FALSE(finder.Levels().has_value());
}

}  // namespace
}  // namespace sonotime
