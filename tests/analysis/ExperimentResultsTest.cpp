#include "ExperimentResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "MeasurementEngine.h"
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

// A bob swinging through a gate 3 cm off its lowest point, so that the intervals between
// passages alternate between a short and a long part of the period; measured by the engine
// with or without pendulum mode.
CrossingTables SwingThroughAnOffCentreGate(bool pendulumMode) {
    constexpr double rate = 44100.0;
    const double length = 0.64;
    const double omega = std::sqrt(9.81 / length);
    MeasurementEngine engine{1000};
    engine.SetSamplePeriod(1.0 / rate);
    engine.threshold = 0.25;
    engine.hysteresis = 0.02;
    engine.distance = 0.04;
    engine.SetPendulumMode(pendulumMode);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.003);
    for (int i = 0; i < static_cast<int>(12.3 * rate); ++i) {
        const double t = i / rate;
        const double arc = length * 0.12 * std::sin(omega * (t - 0.2)) - 0.03;
        // A 4 cm bob whose edges ramp through a 1 mm beam.
        const double covered = std::clamp((0.02 + 0.0005 - std::abs(arc)) / 0.001, 0.0, 1.0);
        engine.AddValue(0.5 * covered + noise(random));
    }
    return CrossingTables::ReadFrom(engine);
}

TEST(ExperimentResultsTest, APendulumOfEveryPassageIsTimedAsPendulumModeTimesIt) {
    const CrossingTables every = SwingThroughAnOffCentreGate(false);
    const CrossingTables pendulumMode = SwingThroughAnOffCentreGate(true);
    ASSERT_GE(every.entryTimes.size(), 14u);
    // The half periods differ by far more than the noise: twice their mean is no period.
    ASSERT_GT(std::abs(every.intervals[1] - every.intervals[0]), 0.1);
    const CrossingTables kept = every.EverySecondPassage();
    EXPECT_EQ(kept.entryTimes, pendulumMode.entryTimes);
    EXPECT_EQ(kept.intervals, pendulumMode.intervals);
    EXPECT_EQ(kept.exitTimes, pendulumMode.exitTimes);
    EXPECT_EQ(kept.speeds, pendulumMode.speeds);

    CrossingUncertainty crossings;
    for (std::size_t k = 0; k < every.entryTimes.size(); ++k) {
        crossings.entries.push_back(1e-5 * (1 + k % 3));
        crossings.exits.push_back(2e-5);
    }
    CrossingUncertainty keptCrossings;
    for (std::size_t k = 0; k < every.entryTimes.size(); k += 2) {
        keptCrossings.entries.push_back(crossings.entries[k]);
        keptCrossings.exits.push_back(crossings.exits[k]);
    }
    // Passage 4 of every passage is passage 2 of pendulum mode's; passage 7 begins no period.
    const LeftOutPassages leftOut = *LeftOutPassages::Read("4,7");
    const auto fromEvery = ExperimentResults::Of(every, Pendulum(0.64), leftOut, &crossings);
    const auto fromPendulumMode = ExperimentResults::Of(
        pendulumMode, Pendulum(0.64), *LeftOutPassages::Read("2"), &keptCrossings);
    for (const char* quantity : {"period", "g"}) {
        SCOPED_TRACE(quantity);
        const auto* mine = fromEvery.Find(quantity);
        const auto* theirs = fromPendulumMode.Find(quantity);
        ASSERT_TRUE(mine && mine->value && theirs && theirs->value);
        EXPECT_EQ(mine->count, theirs->count);
        EXPECT_EQ(*mine->value, *theirs->value);
        EXPECT_EQ(*mine->uncertainty, *theirs->uncertainty);
        EXPECT_EQ(mine->budget.crossings, theirs->budget.crossings);
    }
    EXPECT_NEAR(*fromEvery.Find("period")->value, 2 * std::numbers::pi / std::sqrt(9.81 / 0.64),
                1e-3);
    // The plot's points are whole periods; each names the passage of the tables given.
    ASSERT_EQ(fromEvery.plot.points.size(), fromPendulumMode.plot.points.size());
    for (std::size_t i = 0; i < fromEvery.plot.points.size(); ++i) {
        EXPECT_EQ(fromEvery.plot.points[i].y, fromPendulumMode.plot.points[i].y);
        EXPECT_EQ(fromEvery.plot.points[i].passage, 2 * fromPendulumMode.plot.points[i].passage);
    }
}

TEST(ExperimentResultsTest, RatesFromPendulumModesEverySecondPassageAreNoResults) {
    // Each interval would span two stripes or spokes: a quarter of the acceleration.
    CrossingTables tables = Periods(12, 0.05);
    ExperimentSetup picket;
    picket.experiment = Experiment::PicketFence;
    picket.stripeSpacing = {0.01, 0.0};
    ExperimentSetup pulley;
    pulley.experiment = Experiment::Pulley;
    pulley.spokes = 10;
    pulley.pulleyRadius = {0.02, 0.0};
    for (const ExperimentSetup& setup : {picket, pulley}) {
        const auto results = ExperimentResults::Of(tables, setup, {}, nullptr);
        ASSERT_FALSE(results.results.empty());
        for (const auto& result : results.results) {
            EXPECT_FALSE(result.value) << result.quantity;
            EXPECT_EQ(result.WhyNoValue(), "needs every passage, not pendulum mode");
        }
        EXPECT_TRUE(results.plot.points.empty());
    }
    tables.pendulumMode = false;
    EXPECT_FALSE(ExperimentResults::Of(tables, picket, {}, nullptr).plot.points.empty());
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
