#pragma once

#include <optional>
#include <span>

namespace sonotime {

// The least-squares line y = intercept + slope x through a set of points, with
// the standard errors of both coefficients. What cannot be computed is empty: the
// line needs two distinct x, the errors from the scatter a third point.
//
// Given a standard uncertainty for every y, the fit is weighted by 1 / sigma^2 and the
// errors come from those uncertainties, widened by the scatter when the points lie
// further from the line than their uncertainties say (reduced chi-square above 1), so
// an optimistic uncertainty never makes the fit look better than the points are.
struct LineFit {
    int count = 0;  // points used: those with both coordinates (and the uncertainty) finite
    std::optional<double> slope;
    std::optional<double> intercept;
    std::optional<double> slopeError;
    std::optional<double> interceptError;

    static LineFit Through(std::span<const double> x, std::span<const double> y);
    // `sigmaY` empty: unweighted. Otherwise one per point; a point whose sigma is not
    // finite and positive is not used.
    static LineFit Weighted(std::span<const double> x, std::span<const double> y,
                            std::span<const double> sigmaY);
    // The line through the origin, y = slope x; the intercept is 0 and has no error.
    static LineFit ThroughOrigin(std::span<const double> x, std::span<const double> y,
                                 std::span<const double> sigmaY);
};

}  // namespace sonotime
