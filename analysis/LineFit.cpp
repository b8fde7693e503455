/*
 * Fits straight lines by least squares, with a free intercept or through the origin, each point
 * weighted by 1 / sigma^2 when uncertainties are given. Points views the caller's arrays and
 * decides which points count; the fits sum over those, solve for the line, then sum the residuals
 * for ErrorScale. Results are filled in stages, count first, then the line, then its errors, and
 * an early return leaves the later ones unset.
 */
#include "LineFit.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

namespace {

struct Points {
    std::span<const double> x, y, sigma;
    std::size_t size = 0;

    Points(std::span<const double> x_, std::span<const double> y_, std::span<const double> s)
        : x(x_), y(y_), sigma(s) {
        size = std::min(x.size(), y.size());
        // An empty sigma means an unweighted fit, so it must not shrink size to zero.
        if (!sigma.empty()) {
            size = std::min(size, sigma.size());
        }
    }
    bool Weighted() const { return !sigma.empty(); }
    bool Usable(std::size_t i) const {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            return false;
        }
        // A sigma of zero would give an infinite weight and spoil every sum, so such a point is
        // skipped, not counted.
        return !Weighted() || (std::isfinite(sigma[i]) && sigma[i] > 0.0);
    }
    double Weight(std::size_t i) const { return Weighted() ? 1.0 / (sigma[i] * sigma[i]) : 1.0; }
};

// The factor the errors are multiplied by: the scatter's own estimate unweighted; for a
// weighted fit 1, or sqrt of the reduced chi-square when the points scatter more than
// their uncertainties allow. Empty when no error can be given.
std::optional<double> ErrorScale(const Points& points, double chiSquare, int count,
                                 int parameters) {
    const int freedom = count - parameters;
    if (freedom < 1) {
        if (points.Weighted() && count >= parameters) {
            return 1.0;  // the uncertainties alone still give the errors
        }
        return std::nullopt;
    }
    // Five points and two parameters leave 3 degrees of freedom. A chi-square of 12 gives 4 and a
    // factor of 2 either way; 0.75 gives 0.25, so 0.5 unweighted but 1 weighted, since good
    // agreement never shrinks the stated uncertainties.
    const double reduced = chiSquare / freedom;
    return points.Weighted() ? std::sqrt(std::max(1.0, reduced)) : std::sqrt(reduced);
}

LineFit Fit(const Points& points) {
    LineFit fit;
    double sumW = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t i = 0; i < points.size; ++i) {
        if (points.Usable(i)) {
            const double w = points.Weight(i);
            sumW += w;
            sumX += w * points.x[i];
            sumY += w * points.y[i];
            ++fit.count;
        }
    }
    // Extreme sigmas can drive the weights to zero or infinity; both are caught here, before the
    // division by sumW.
    if (fit.count < 2 || !(sumW > 0.0) || !std::isfinite(sumW)) {
        return fit;
    }
    // Sums about the means keep the precision when x are times far from zero.
    const double meanX = sumX / sumW;
    const double meanY = sumY / sumW;
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < points.size; ++i) {
        if (points.Usable(i)) {
            const double w = points.Weight(i);
            sxx += w * (points.x[i] - meanX) * (points.x[i] - meanX);
            sxy += w * (points.x[i] - meanX) * (points.y[i] - meanY);
        }
    }
    if (!(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy)) {
        return fit;  // all x equal: no line is defined
    }
    const double slope = sxy / sxx;
    // The line passes through the weighted mean point. For (0,1), (1,3), (2,5) the means are 1 and
    // 3, sxy = 4 and sxx = 2, so the slope is 2 and the intercept 3 - 2 * 1 = 1.
    const double intercept = meanY - slope * meanX;
    if (!std::isfinite(slope) || !std::isfinite(intercept)) {
        return fit;
    }
    // Stored before the errors are known: two unweighted points give a line but no errors.
    fit.slope = slope;
    fit.intercept = intercept;
    double chiSquare = 0.0;
    for (std::size_t i = 0; i < points.size; ++i) {
        if (points.Usable(i)) {
            const double residual = points.y[i] - (intercept + slope * points.x[i]);
            chiSquare += points.Weight(i) * residual * residual;
        }
    }
    const std::optional<double> scale = ErrorScale(points, chiSquare, fit.count, 2);
    if (!scale) {
        return fit;
    }
    const double slopeError = *scale * std::sqrt(1.0 / sxx);
    // The second term grows as the points lie farther from x = 0. For unweighted x of 9, 10 and 11
    // it is 100 / 2 = 50 against 1/3 from the first.
    const double interceptError = *scale * std::sqrt(1.0 / sumW + meanX * meanX / sxx);
    if (std::isfinite(slopeError) && std::isfinite(interceptError)) {
        fit.slopeError = slopeError;
        fit.interceptError = interceptError;
    }
    return fit;
}

}  // namespace

LineFit LineFit::Through(std::span<const double> x, std::span<const double> y) {
    return Fit(Points(x, y, {}));
}

LineFit LineFit::Weighted(std::span<const double> x, std::span<const double> y,
                          std::span<const double> sigmaY) {
    return Fit(Points(x, y, sigmaY));
}

LineFit LineFit::ThroughOrigin(std::span<const double> x, std::span<const double> y,
                               std::span<const double> sigmaY) {
    const Points points(x, y, sigmaY);
    LineFit fit;
    double sxx = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < points.size; ++i) {
        if (points.Usable(i)) {
            const double w = points.Weight(i);
            sxx += w * points.x[i] * points.x[i];
            sxy += w * points.x[i] * points.y[i];
            ++fit.count;
        }
    }
    // One point is enough here, as only the slope is fitted. Points at x = 0 add nothing to sxx or
    // sxy but still count, and so enter the degrees of freedom.
    if (fit.count < 1 || !(sxx > 0.0) || !std::isfinite(sxx) || !std::isfinite(sxy)) {
        return fit;  // only x = 0: no slope is defined
    }
    const double slope = sxy / sxx;
    if (!std::isfinite(slope)) {
        return fit;
    }
    fit.slope = slope;
    fit.intercept = 0.0;
    double chiSquare = 0.0;
    for (std::size_t i = 0; i < points.size; ++i) {
        if (points.Usable(i)) {
            const double residual = points.y[i] - slope * points.x[i];
            chiSquare += points.Weight(i) * residual * residual;
        }
    }
    // With one parameter, a single unweighted point has no error, while a single weighted one gets
    // sigma / |x|: 0.1 at x = 2 gives 0.05.
    const std::optional<double> scale = ErrorScale(points, chiSquare, fit.count, 1);
    if (scale) {
        const double slopeError = *scale * std::sqrt(1.0 / sxx);
        if (std::isfinite(slopeError)) {
            fit.slopeError = slopeError;
        }
    }
    return fit;
}

}  // namespace sonotime
