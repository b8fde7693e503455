/*
 * Fits straight-line laws to the results of several runs and checks what comes back: parameters,
 * the derived g, the fitted curve, and the reasons when there is nothing to fit. Synthetic
 * pendulum runs feed the tests of g, the power law and refused input, each test altering its own
 * copy; exact made-up laws feed the check of the linearisations. A failed fit is expected to
 * report a problem text and hold no parameters, so the tests assert an empty problem before they
 * index the parameters.
 */
#include "RunsFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace sonotime {
namespace {

constexpr double TrueG = 9.812;

// Pendulums of five lengths, their periods off the law by small known errors, each with
// the uncertainty a run of twenty swings gives.
std::vector<RunPoint> Pendulums() {
    const std::vector<double> lengths = {0.2, 0.4, 0.6, 0.8, 1.0};
    // Fixed errors in seconds, about the size of the 0.001 s uncertainty given to each run, so the
    // outcome is the same every time and the scatter agrees with the stated uncertainty.
    const std::vector<double> noise = {0.0009, -0.0006, 0.0004, -0.0011, 0.0007};
    std::vector<RunPoint> runs;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // T = 2 pi sqrt(L / g), so T^2 is a line in L with slope 4 pi^2 / g: about 4.02 s^2/m
        // here, which leads back to g = 9.812.
        const double period = 2.0 * std::numbers::pi * std::sqrt(lengths[i] / TrueG);
        // Runs are numbered from 1, so index 2 is the "run 3" that the refusal messages name.
        runs.push_back({static_cast<int>(i) + 1, Measured{lengths[i], 0.001}, period + noise[i],
                        0.001, false});
    }
    return runs;
}

TEST(RunsFitTest, PendulumsOfFiveLengthsGiveGWithinItsUncertainty) {
    for (const bool withUncertainties : {true, false}) {
        std::vector<RunPoint> runs = Pendulums();
        if (!withUncertainties) {
            for (RunPoint& run : runs) {
                run.resultUncertainty.reset();
            }
        }
        const RunsFit fit = RunsFit::Of(runs, RunsLaw::Square, Experiment::Pendulum, "m");
        ASSERT_TRUE(fit.problem.empty()) << fit.problem;
        EXPECT_EQ(fit.used, 5);
        EXPECT_EQ(fit.weighted, withUncertainties);
        // These must be ASSERTs: the lines below dereference both optionals, and an EXPECT would
        // carry on into an empty one.
        ASSERT_TRUE(fit.derived);
        ASSERT_TRUE(fit.derived->uncertainty);
        EXPECT_EQ(fit.derived->name, "g");
        EXPECT_GT(*fit.derived->uncertainty, 0.0);
        EXPECT_LT(*fit.derived->uncertainty, 0.1);
        EXPECT_NEAR(fit.derived->value, TrueG, *fit.derived->uncertainty);
        // The same lengths in centimetres give the same g.
        for (RunPoint& run : runs) {
            // Scales in place, so `runs` stays in centimetres for the "kg" call as well. The slope
            // of T^2 becomes 100 times smaller, and only the unit passed in can make up for it.
            run.value->value *= 100.0;
        }
        const RunsFit inCentimetres =
            RunsFit::Of(runs, RunsLaw::Square, Experiment::Pendulum, "cm");
        ASSERT_TRUE(inCentimetres.derived);
        EXPECT_NEAR(inCentimetres.derived->value, fit.derived->value, 1e-9);
        // A unit that is not a length gives no g at all, rather than a wrong one.
        EXPECT_FALSE(RunsFit::Of(runs, RunsLaw::Square, Experiment::Pendulum, "kg").derived);
    }
}

TEST(RunsFitTest, APowerLawsExponentAndFactor) {
    // T = 2 pi / sqrt(g) L^0.5: c and k of the exact law.
    const RunsFit fit = RunsFit::Of(Pendulums(), RunsLaw::Power, Experiment::Pendulum, "m");
    ASSERT_TRUE(fit.problem.empty()) << fit.problem;
    ASSERT_EQ(fit.parameters.size(), 2u);
    EXPECT_EQ(fit.parameters[1].name, "k");
    ASSERT_TRUE(fit.parameters[1].uncertainty);
    // One standard error is often exceeded by chance, hence three. The fixed bound on the next
    // line keeps a hugely overestimated uncertainty from passing.
    EXPECT_NEAR(fit.parameters[1].value, 0.5, 3 * *fit.parameters[1].uncertainty);
    EXPECT_NEAR(fit.parameters[1].value, 0.5, 0.01);
    EXPECT_NEAR(fit.parameters[0].value, 2 * std::numbers::pi / std::sqrt(TrueG), 0.01);
    EXPECT_NEAR(*fit.At(0.5), 2 * std::numbers::pi * std::sqrt(0.5 / TrueG), 0.002);
    EXPECT_FALSE(fit.derived);
}

// Each truth becomes a line once its law's transform is applied: for Square, x = 10 gives y =
// sqrt(32), and y^2 = 32 = 2 + 3 * 10. Sine takes its angle in degrees.
TEST(RunsFitTest, EachLinearisationRecoversItsExactLaw) {
    struct Case {
        RunsLaw law;
        double (*truth)(double);
        double slope, intercept;
    };
    const std::vector<Case> cases = {
        {RunsLaw::Line, [](double x) { return 2.0 + 3.0 * x; }, 3.0, 2.0},
        {RunsLaw::Origin, [](double x) { return 3.0 * x; }, 3.0, 0.0},
        {RunsLaw::Square, [](double x) { return std::sqrt(2.0 + 3.0 * x); }, 3.0, 2.0},
        {RunsLaw::Inverse, [](double x) { return 2.0 + 3.0 / x; }, 3.0, 2.0},
        {RunsLaw::Sine, [](double x) { return 2.0 + 3.0 * std::sin(x * std::numbers::pi / 180.0); },
         3.0, 2.0},
    };
    for (const Case& c : cases) {
        std::vector<RunPoint> runs;
        for (int i = 1; i <= 4; ++i) {
            const double x = 10.0 * i;
            runs.push_back({i, Measured{x, 0.0}, c.truth(x), std::nullopt, false});
        }
        const RunsFit fit = RunsFit::Of(runs, c.law, Experiment::Gate, "");
        SCOPED_TRACE(std::string(RunsFit::KeyOf(c.law)));
        ASSERT_TRUE(fit.problem.empty()) << fit.problem;
        // The slope comes first and the intercept second here, whereas the power law puts its
        // factor first and its exponent k second.
        EXPECT_NEAR(fit.parameters[0].value, c.slope, 1e-9);
        if (fit.parameters.size() > 1) {
            EXPECT_NEAR(fit.parameters[1].value, c.intercept, 1e-9);
        }
        // 25 lies between the sampled values 10 to 40, and the result must be in the units of y
        // again: for Square sqrt(77), not 77.
        EXPECT_NEAR(*fit.At(25.0), c.truth(25.0), 1e-9);
        EXPECT_EQ(RunsFit::Keyed(RunsFit::KeyOf(c.law)), c.law);
    }
}

TEST(RunsFitTest, RunsThatCannotBeUsedAreLeftOutAndSayWhy) {
    std::vector<RunPoint> runs = Pendulums();
    runs[0].value.reset();
    runs[1].result.reset();
    runs[2].leftOut = true;
    // A NaN result counts as no result, just like an empty one. Only run 5 is then left, and one
    // point fixes no line.
    runs[3].result = std::nan("");
    const RunsFit fit = RunsFit::Of(runs, RunsLaw::Line, Experiment::Pendulum, "m");
    EXPECT_EQ(fit.problem, RunsFit::NotEnoughRuns);
    EXPECT_TRUE(fit.parameters.empty());
    ASSERT_EQ(fit.omitted.size(), 4u);
    EXPECT_EQ(fit.omitted[0].reason, "no value");
    EXPECT_EQ(fit.omitted[1].reason, "no result");
    EXPECT_EQ(fit.omitted[2].reason, "left out");
    EXPECT_EQ(fit.omitted[3].reason, "no result");
    EXPECT_FALSE(fit.At(0.5));

    // Two runs are a line but not a power law.
    std::vector<RunPoint> two = Pendulums();
    two.resize(2);
    EXPECT_TRUE(RunsFit::Of(two, RunsLaw::Line, Experiment::Pendulum, "m").problem.empty());
    EXPECT_EQ(RunsFit::Of(two, RunsLaw::Power, Experiment::Pendulum, "m").problem,
              RunsFit::NotEnoughRuns);
}

TEST(RunsFitTest, ValuesOutsideTheLawsDomainAreRefusedWithTheirReason) {
    std::vector<RunPoint> runs = Pendulums();
    // Zero has neither a logarithm nor a reciprocal, so both laws refuse it. The negative value
    // further down is tried with the power law only, as 1/x exists for it.
    runs[2].value->value = 0.0;
    EXPECT_EQ(RunsFit::Of(runs, RunsLaw::Power, Experiment::Pendulum, "m").problem,
              "a power law needs every value above 0; run 3 has 0");
    EXPECT_EQ(RunsFit::Of(runs, RunsLaw::Inverse, Experiment::Pendulum, "m").problem,
              "y against 1/x needs no value of 0; run 3 has 0");
    runs[2].value->value = -0.5;
    EXPECT_EQ(RunsFit::Of(runs, RunsLaw::Power, Experiment::Pendulum, "m").problem,
              "a power law needs every value above 0; run 3 has -0.5");
    // All runs at one value: no line, and nothing infinite.
    for (RunPoint& run : runs) {
        // Also replaces the -0.5 set above. With no spread in x the slope would be a division by
        // zero, so a problem is expected instead of parameters.
        run.value->value = 0.5;
    }
    const RunsFit same = RunsFit::Of(runs, RunsLaw::Line, Experiment::Pendulum, "m");
    EXPECT_FALSE(same.problem.empty());
    EXPECT_TRUE(same.parameters.empty());
}

}  // namespace
}  // namespace sonotime
