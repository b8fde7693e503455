#include "ExperimentResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PendulumGravity.h"

namespace sonotime {
namespace {

// A pendulum recorded every other passage: entries one period apart, each exactly.
CrossingTables Periods(int entries, double period) {
    CrossingTables tables;
    tables.pendulumMode = true;
    for (int k = 0; k < entries; ++k) {
        tables.entryTimes.push_back(0.5 + k * period);
        tables.exitTimes.push_back(0.52 + k * period);
        tables.speeds.push_back(1.0);
    }
    for (int k = 0; k + 1 < entries; ++k) {
        tables.intervals.push_back(tables.entryTimes[k + 1] - tables.entryTimes[k]);
    }
    return tables;
}

ExperimentSetup Pendulum(double length) {
    ExperimentSetup setup;
    setup.experiment = Experiment::Pendulum;
    setup.pendulumLength = {length, 0.0};
    return setup;
}

TEST(ExperimentResultsTest, AMeanPeriodHasTheNoiseOfTheCrossingsItsIntervalsBeginAndEnd) {
    // Successive periods share their crossings: the mean of ten is (t10 - t0) / 10.
    CrossingTables tables = Periods(11, 1.4);
    tables.intervals[3] += 1e-5;  // some scatter, so the mean has a standard error
    tables.intervals[4] -= 1e-5;
    CrossingUncertainty crossings;
    crossings.entries.assign(11, 1e-5);
    crossings.entries[0] = 3e-5;
    crossings.exits.assign(11, 1e-5);
    ExperimentSetup setup = Pendulum(0.5);
    LeftOutPassages leftOut;
    const auto all = ExperimentResults::Of(tables, setup, leftOut, &crossings);
    const auto* period = all.Find("period");
    ASSERT_TRUE(period && period->value);
    EXPECT_EQ(period->count, 10);
    EXPECT_NEAR(*period->budget.crossings, std::hypot(3e-5, 1e-5) / 10, 1e-12);
    // Leaving passage 5 out leaves out both periods it begins or ends: 0-4 and 6-10 remain.
    leftOut.Set(5, true);
    const auto without = ExperimentResults::Of(tables, setup, leftOut, &crossings);
    period = without.Find("period");
    EXPECT_EQ(period->count, 8);
    EXPECT_NEAR(*period->budget.crossings, std::sqrt(3e-5 * 3e-5 + 3 * 1e-5 * 1e-5) / 8, 1e-12);
    // Without the run's values the crossings' part is unknown, not zero.
    EXPECT_FALSE(
        ExperimentResults::Of(tables, setup, leftOut, nullptr).Find("period")->budget.crossings);
}

TEST(ExperimentResultsTest, TheBudgetCarriesTheParametersAndTheClock) {
    CrossingTables tables = Periods(6, 1.4);
    tables.intervals[1] += 2e-5;
    ExperimentSetup setup = Pendulum(0.5);
    setup.pendulumLength.uncertainty = 0.005;  // 1 %
    const auto results = ExperimentResults::Of(tables, setup, {}, nullptr, 1e-4);
    const auto* g = results.Find("g");
    ASSERT_TRUE(g && g->value);
    EXPECT_NEAR(*g->value, 4 * M_PI * M_PI * 0.5 / (1.400004 * 1.400004), 1e-9);
    EXPECT_NEAR(g->budget.parameters, 0.01 * *g->value, 1e-12);
    EXPECT_NEAR(g->budget.clock, 2e-4 * *g->value, 1e-12);  // g goes with 1 / T^2
    EXPECT_NEAR(*g->uncertainty,
                std::sqrt(std::pow(g->budget.statistical, 2) + std::pow(g->budget.parameters, 2) +
                          std::pow(g->budget.clock, 2)),
                1e-15);
    // The amplitude's correction and its own uncertainty.
    setup.amplitude = Measured{10.0, 1.0};
    const auto corrected = ExperimentResults::Of(tables, setup, {}, nullptr, 1e-4);
    const double factor = PendulumGravity::AmplitudeFactor(10.0);
    EXPECT_NEAR(*corrected.Find("g")->value, *g->value * factor * factor, 1e-9);
    EXPECT_GT(corrected.Find("g")->budget.parameters, g->budget.parameters);
}

TEST(ExperimentResultsTest, TheAmplitudeFactorIsTheExactPendulums) {
    EXPECT_EQ(PendulumGravity::AmplitudeFactor(0.0), 1.0);
    // 2 K(sin 45 deg) / pi for a swing to the horizontal.
    EXPECT_NEAR(PendulumGravity::AmplitudeFactor(90.0), 1.1803405990161, 1e-12);
    EXPECT_NEAR(PendulumGravity::AmplitudeFactor(10.0), 1.0019071881, 1e-9);
}

TEST(ExperimentResultsTest, TooFewValuesGiveNoNumberAndEveryPassageLeftOutNoResults) {
    const CrossingTables two = Periods(2, 1.4);  // one period
    const auto results = ExperimentResults::Of(two, Pendulum(0.5), {}, nullptr);
    for (const auto& result : results.results) {
        EXPECT_FALSE(result.value) << result.quantity;
        EXPECT_FALSE(result.uncertainty) << result.quantity;
    }
    const LeftOutPassages both = *LeftOutPassages::Read("1,0");
    EXPECT_EQ(both.Text(), "0,1");
    EXPECT_TRUE(ExperimentResults::Of(two, Pendulum(0.5), both, nullptr).results.empty());
    EXPECT_FALSE(LeftOutPassages::Read("1,,2"));
    EXPECT_FALSE(LeftOutPassages::Read("-1"));
    // A lost exit is no dark time, and no NaN reaches a result.
    CrossingTables lost = Periods(5, 1.4);
    lost.exitTimes[2] = std::numeric_limits<double>::quiet_NaN();
    ExperimentSetup gate;
    const auto gateResults = ExperimentResults::Of(lost, gate, {}, nullptr);
    EXPECT_EQ(gateResults.Find("dark time")->count, 4);
    EXPECT_TRUE(std::isfinite(*gateResults.Find("speed")->value));
}

TEST(ExperimentResultsTest, ParametersOutOfRangeAreNamed) {
    const auto problem = [](auto change) {
        ExperimentSetup setup;
        change(setup);
        return setup.Problem();
    };
    EXPECT_EQ(problem([](ExperimentSetup&) {}), "");
    EXPECT_EQ(problem([](ExperimentSetup& s) {
                  s.experiment = Experiment::Pendulum;
                  s.pendulumLength = {0.0, 0.0};
              }),
              "the pendulum length must be more than 0 m and at most 100 m, not 0");
    EXPECT_EQ(problem([](ExperimentSetup& s) {
                  s.experiment = Experiment::Pulley;
                  s.pulleyRadius = {0.02, 0.0};
              }),
              "the number of spokes must be from 1 to 360, not 0");
    EXPECT_EQ(problem([](ExperimentSetup& s) {
                  s.experiment = Experiment::PicketFence;
                  s.stripeSpacing = {0.01, -0.001};
              }),
              "the uncertainty of the stripe spacing must be 0 or more, not -0.001");
    EXPECT_EQ(problem([](ExperimentSetup& s) {
                  s.experiment = Experiment::PicketFence;
                  s.stripeSpacing = {std::numeric_limits<double>::infinity(), 0.0};
              }),
              "the stripe spacing must be more than 0 m and at most 1 m, not inf");
}

}  // namespace
}  // namespace sonotime
