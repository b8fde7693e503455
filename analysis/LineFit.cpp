/*
 * Fits the line in three passes over the same points: the means, the sums about them, then the
 * residuals. Each stage returns early when its result is not defined, which leaves the later
 * fields empty.
 */
#include "LineFit.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

LineFit LineFit::Through(std::span<const double> x, std::span<const double> y) {
    LineFit fit;
    const std::size_t size = std::min(x.size(), y.size());
    // A point is dropped whole if either coordinate is not finite; all passes use this test, so
    // the sums match `count`.
    const auto usable = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        if (usable(i)) {
            sumX += x[i];
            sumY += y[i];
            ++fit.count;
        }
    }
    if (fit.count < 2) {
        return fit;
    }
    // Sums about the means keep the precision when x are times far from zero.
    const double meanX = sumX / fit.count;
    const double meanY = sumY / fit.count;
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        if (usable(i)) {
            sxx += (x[i] - meanX) * (x[i] - meanX);
            sxy += (x[i] - meanX) * (y[i] - meanY);
        }
    }
    // The negated comparison also catches a NaN sum.
    if (!(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy)) {
        return fit;  // all x equal: no line is defined
    }
    // For (0,1), (1,3), (2,5) the means are 1 and 3, sxx is 2 and sxy is 4: slope 2, intercept 1.
    const double slope = sxy / sxx;
    const double intercept = meanY - slope * meanX;
    fit.slope = slope;
    fit.intercept = intercept;
    // Two points leave no scatter to measure, and the divisor count - 2 below would be zero.
    if (fit.count < 3) {
        return fit;
    }
    double residualSquares = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        if (usable(i)) {
            const double residual = y[i] - (intercept + slope * x[i]);
            residualSquares += residual * residual;
        }
    }
    const double variance = residualSquares / (fit.count - 2);
    const double slopeError = std::sqrt(variance / sxx);
    const double interceptError = std::sqrt(variance * (1.0 / fit.count + meanX * meanX / sxx));
    if (std::isfinite(slopeError) && std::isfinite(interceptError)) {
        fit.slopeError = slopeError;
        fit.interceptError = interceptError;
    }
    return fit;
}

}  // namespace sonotime
