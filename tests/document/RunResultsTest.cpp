// A document's runs as the fit over runs takes them: each run's main result by its experiment,
// its value of the varied quantity and whether the graph leaves it out.
#include "RunResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MainResult.h"

namespace sonotime {
namespace {

constexpr double TrueG = 9.81;

// A pendulum run of `length` m: 21 passages one period apart (pendulum mode keeps every other
// passage), the periods scattered by a few tenths of a millisecond.
Run PendulumRun(int number, double length) {
    Run run;
    run.number = number;
    run.settings.pendulum = true;
    run.experiment.experiment = Experiment::Pendulum;
    run.experiment.pendulumLength = {length, 0.001};
    run.tables.pendulumMode = true;
    const double period = 2.0 * std::numbers::pi * std::sqrt(length / TrueG);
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

std::vector<Run> Pendulums() {
    std::vector<Run> runs;
    const double lengths[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    for (int i = 0; i < 5; ++i) {
        runs.push_back(PendulumRun(i + 1, lengths[i]));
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
    runs[3].leftOutOfGraph = true;
    EXPECT_EQ(RunsFitOf(runs, RunsLaw::Square, {"L", "m"}).problem, "");
}

}  // namespace
}  // namespace sonotime
