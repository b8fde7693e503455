#include "LineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sonotime {
namespace {

TEST(LineFitTest, AnExactLineHasNoError) {
    // The points lie near x = 100, so the intercept is extrapolated far outside them and a tiny
    // slope error grows about a hundredfold there. Hence the wider tolerances for the intercept.
    const std::vector<double> x = {100.0, 100.5, 101.0, 102.0};
    std::vector<double> y;
    for (double t : x) {
        y.push_back(9.81 * t - 3.0);
    }
    const LineFit fit = LineFit::Through(x, y);
    EXPECT_EQ(fit.count, 4);
    EXPECT_NEAR(*fit.slope, 9.81, 1e-9);
    EXPECT_NEAR(*fit.intercept, -3.0, 1e-6);
    EXPECT_NEAR(*fit.slopeError, 0.0, 1e-6);
    EXPECT_NEAR(*fit.interceptError, 0.0, 1e-4);
}

TEST(LineFitTest, ANoisyLineGivesTheTextbookStandardErrors) {
    // Reference values computed independently with the textbook formulas.
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    const std::vector<double> y = {1.0, 3.1, 4.9, 7.2, 8.8, 11.1};
    const LineFit fit = LineFit::Through(x, y);
    EXPECT_NEAR(*fit.slope, 1.9971428571428569, 1e-12);
    EXPECT_NEAR(*fit.intercept, 1.0238095238095246, 1e-12);
    // The squared residuals sum to about 0.1082; over 6 - 2 = 4 degrees of freedom and an x spread
    // of 17.5 that gives sqrt(0.1082 / 4 / 17.5) = 0.0393.
    EXPECT_NEAR(*fit.slopeError, 0.03931384274390514, 1e-12);
    EXPECT_NEAR(*fit.interceptError, 0.1190285699045175, 1e-12);

    // Points without a value are left out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> xWithGaps = x;
    std::vector<double> yWithGaps = y;
    // Both vectors get their extra element at the same index, which keeps the other pairs aligned.
    // One pair lacks y, the other x.
    xWithGaps.insert(xWithGaps.begin() + 2, 7.0);
    yWithGaps.insert(yWithGaps.begin() + 2, nan);
    xWithGaps.push_back(nan);
    yWithGaps.push_back(1.0);
    const LineFit gaps = LineFit::Through(xWithGaps, yWithGaps);
    // Eight pairs went in and six were used.
    EXPECT_EQ(gaps.count, 6);
    EXPECT_NEAR(*gaps.slopeError, 0.03931384274390514, 1e-12);
}

TEST(LineFitTest, WhatCannotBeComputedIsEmpty) {
    // `line` says whether slope and intercept are expected, `errors` whether their standard errors
    // are, which takes at least three points.
    const struct {
        std::vector<double> x, y;
        bool line, errors;
    } cases[] = {
        {{}, {}, false, false},
        {{1.0}, {2.0}, false, false},
        {{1.0, 1.0, 1.0}, {2.0, 3.0, 4.0}, false, false},  // a vertical line
        {{1.0, 2.0}, {2.0, 3.0}, true, false},             // no scatter to judge from
        {{1.0, 2.0, 3.0}, {2.0, 3.0, 5.0}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x));
        const LineFit fit = LineFit::Through(c.x, c.y);
        EXPECT_EQ(fit.slope.has_value(), c.line);
        EXPECT_EQ(fit.intercept.has_value(), c.line);
        EXPECT_EQ(fit.slopeError.has_value(), c.errors);
        EXPECT_EQ(fit.interceptError.has_value(), c.errors);
    }
}

TEST(LineFitTest, WeightsComeFromTheUncertaintiesAndTheScatterWidensThem) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    const std::vector<double> y = {1.0, 3.1, 4.9, 7.2, 8.8, 11.1};
    // Sxx = 17.5 about the mean; with sigma = 1 for every point the errors are the
    // uncertainties' alone, as the scatter (0.16 about the line) is far smaller.
    const std::vector<double> wide(6, 1.0);
    const LineFit loose = LineFit::Weighted(x, y, wide);
    EXPECT_NEAR(*loose.slope, 1.9971428571428569, 1e-12);
    EXPECT_NEAR(*loose.slopeError, 1.0 / std::sqrt(17.5), 1e-12);
    EXPECT_NEAR(*loose.interceptError, std::sqrt(1.0 / 6 + 2.5 * 2.5 / 17.5), 1e-12);
    // Uncertainties far smaller than the scatter: the scatter's errors, not theirs.
    const std::vector<double> tight(6, 1e-4);
    const LineFit strict = LineFit::Weighted(x, y, tight);
    EXPECT_NEAR(*strict.slopeError, 0.03931384274390514, 1e-12);
    // A point with a large uncertainty hardly counts; one without a usable one is not used.
    const std::vector<double> yOff = {1.0, 3.0, 5.0, 7.0, 9.0, 30.0};
    const std::vector<double> sigma = {0.1, 0.1, 0.1, 0.1, 0.1, 1e6};
    EXPECT_NEAR(*LineFit::Weighted(x, yOff, sigma).slope, 2.0, 1e-6);
    const std::vector<double> sigmaZero = {0.1, 0.1, 0.1, 0.1, 0.1, 0.0};
    const LineFit five = LineFit::Weighted(x, yOff, sigmaZero);
    EXPECT_EQ(five.count, 5);
    EXPECT_NEAR(*five.slope, 2.0, 1e-12);
}

TEST(LineFitTest, ALineThroughTheOrigin) {
    const std::vector<double> x = {1, 2, 3};
    const std::vector<double> y = {2.1, 3.9, 6.0};
    // slope = sum xy / sum x^2 = 27.9 / 14; errors from the scatter with two degrees of freedom.
    const LineFit fit = LineFit::ThroughOrigin(x, y, {});
    const double slope = 27.9 / 14.0;
    double squares = 0.0;
    for (int i = 0; i < 3; ++i) {
        squares += (y[i] - slope * x[i]) * (y[i] - slope * x[i]);
    }
    EXPECT_NEAR(*fit.slope, slope, 1e-12);
    EXPECT_EQ(*fit.intercept, 0.0);
    EXPECT_NEAR(*fit.slopeError, std::sqrt(squares / 2 / 14.0), 1e-12);
    EXPECT_FALSE(LineFit::ThroughOrigin(std::vector<double>{0.0, 0.0}, y, {}).slope);
}

}  // namespace
}  // namespace sonotime
