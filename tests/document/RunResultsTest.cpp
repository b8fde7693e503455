// A document's runs as the fit over runs takes them: each run's main result by its experiment,
// its value of the varied quantity and whether the graph leaves it out.
#include "RunResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MainResult.h"
#include "PendulumGravity.h"

namespace sonotime {
namespace {

constexpr double TrueG = 9.81;

// A pendulum run of `length` m: 21 passages one period apart (pendulum mode keeps every other
// passage), the periods scattered by a few tenths of a millisecond. A swing of `amplitude`
// degrees takes longer than a small one; the amplitude is entered with the run.
Run PendulumRun(int number, double length, double amplitude = 0.0) {
    Run run;
    run.number = number;
    run.settings.pendulum = true;
    run.experiment.experiment = Experiment::Pendulum;
    run.experiment.pendulumLength = {length, 0.001};
    run.tables.pendulumMode = true;
    if (amplitude > 0.0) {
        run.experiment.amplitude = Measured{amplitude, 0.0};
    }
    const double period = 2.0 * std::numbers::pi * std::sqrt(length / TrueG) *
                          PendulumGravity::AmplitudeFactor(amplitude);
    double time = 0.5;
    for (int k = 0; k < 21; ++k) {
        if (k > 0) {
            const double step = period + 0.0003 * std::sin(1.7 * k + number);
            run.tables.intervals.push_back(step);
            time += step;
        }
        run.tables.entryTimes.push_back(time);
        run.tables.exitTimes.push_back(time + 0.02);
        run.tables.speeds.push_back(run.settings.flagLength / 0.02);
    }
    run.variedValue = Measured{length, 0.0005};
    return run;
}

std::vector<Run> Pendulums(double amplitude = 0.0) {
    std::vector<Run> runs;
    const double lengths[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    for (int i = 0; i < 5; ++i) {
        runs.push_back(PendulumRun(i + 1, lengths[i], amplitude));
    }
    return runs;
}

TEST(RunResultsTest, FivePendulumsGiveGWithinItsUncertainty) {
    const std::vector<sonotime::Run> runs = Pendulums();
    const std::vector<RunPoint> points = RunPointsOf(runs);
    ASSERT_EQ(points.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The point is the run's period as its results give it.
        const ExperimentResults results = ExperimentResultsOf(runs[i]);
        const ExperimentResults::Result* period = MainResultOf(results);
        ASSERT_NE(period, nullptr);
        EXPECT_EQ(period->quantity, "period");
        EXPECT_EQ(points[i].run, runs[i].number);
        EXPECT_EQ(points[i].result, period->value);
        EXPECT_EQ(points[i].resultUncertainty, period->uncertainty);
        EXPECT_EQ(points[i].value, runs[i].variedValue);
    }
    const RunsFit fit = RunsFitOf(runs, RunsLaw::Square, {"L", "m"});
    ASSERT_EQ(fit.problem, "");
    EXPECT_TRUE(fit.weighted);
    ASSERT_TRUE(fit.derived);
    ASSERT_TRUE(fit.derived->uncertainty);
    EXPECT_GT(*fit.derived->uncertainty, 0.0);
    EXPECT_NEAR(fit.derived->value, TrueG, *fit.derived->uncertainty);
}

TEST(RunResultsTest, WideSwingsGiveTheGOfEachRunWhenTheirAmplitudeIsGiven) {
    // Swung at 10 degrees, each period is 0.19 % longer than a small swing's: T^2 against L
    // from the periods themselves would give g 0.38 % low, far outside its uncertainty, while
    // each run's own g takes the amplitude into account.
    const std::vector<sonotime::Run> runs = Pendulums(10.0);
    for (const sonotime::Run& run : runs) {
        const ExperimentResults results = ExperimentResultsOf(run);
        const ExperimentResults::Result* main = MainResultOf(results);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->quantity, "T0");
        ASSERT_TRUE(main->value && results.Find("period")->value);
        EXPECT_NEAR(*main->value * PendulumGravity::AmplitudeFactor(10.0),
                    *results.Find("period")->value, 1e-12);
        EXPECT_NEAR(*results.Find("g")->value, TrueG, 3 * *results.Find("g")->uncertainty);
    }
    const RunsFit fit = RunsFitOf(runs, RunsLaw::Square, {"L", "m"});
    ASSERT_EQ(fit.problem, "");
    ASSERT_TRUE(fit.derived && fit.derived->uncertainty);
    EXPECT_NEAR(fit.derived->value, TrueG, 2 * *fit.derived->uncertainty);
}

TEST(RunResultsTest, RunsTheFitCannotTakeSayWhy) {
    std::vector<sonotime::Run> runs = Pendulums();
    runs[0].leftOutOfGraph = true;
    runs[1].variedValue.reset();
    runs[2].tables = {};  // no passages: no period
    runs[2].tables.pendulumMode = true;
    const RunsFit fit = RunsFitOf(runs, RunsLaw::Square, {"L", "m"});
    ASSERT_EQ(fit.omitted.size(), 3u);
    EXPECT_EQ(fit.omitted[0].reason, "left out");
    EXPECT_EQ(fit.omitted[1].reason, "no value");
    EXPECT_EQ(fit.omitted[2].reason, "no result");
    EXPECT_EQ(fit.problem, "");
    EXPECT_EQ(fit.used, 2);
    // A power law needs three.
    EXPECT_EQ(RunsFitOf(runs, RunsLaw::Power, {"L", "m"}).problem, RunsFit::NotEnoughRuns);

    // A gate's speed is not a period: the runs of another experiment must be left out first.
    runs = Pendulums();
    runs[3].experiment.experiment = Experiment::Gate;
    EXPECT_NE(RunsFitOf(runs, RunsLaw::Square, {"L", "m"}).problem.find("different experiments"),
              std::string::npos);
    // Refused, the fit still says why it would pass a run by.
    runs[2].tables = {};
    const RunsFit mixed = RunsFitOf(runs, RunsLaw::Square, {"L", "m"});
    EXPECT_TRUE(mixed.parameters.empty());
    ASSERT_EQ(mixed.omitted.size(), 1u);
    EXPECT_EQ(mixed.omitted[0].run, 3);
    EXPECT_EQ(mixed.omitted[0].reason, "no result");
    runs[3].leftOutOfGraph = true;
    EXPECT_EQ(RunsFitOf(runs, RunsLaw::Square, {"L", "m"}).problem, "");
}

}  // namespace
}  // namespace sonotime
