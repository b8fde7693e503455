#pragma once

#include <optional>
#include <span>

namespace sonotime {

// The least-squares line y = intercept + slope x through a set of points, with
// the standard errors of both coefficients from the scatter about the line. What
// cannot be computed is empty: the line needs two distinct x, the errors a third
// point.
struct LineFit {
    int count = 0;  // points used: those with both coordinates finite
    std::optional<double> slope;
    std::optional<double> intercept;
    std::optional<double> slopeError;
    std::optional<double> interceptError;

    static LineFit Through(std::span<const double> x, std::span<const double> y);
};

}  // namespace sonotime
