/*
 * Computes the period and g from a mean interval, and leaves the whole result empty unless both
 * inputs are positive and g is finite.
 */
#include "PendulumGravity.h"

#include <cmath>
#include <numbers>

namespace sonotime {

PendulumGravity PendulumGravity::From(double length, const SampleStatistics& intervals,
                                      bool intervalsArePeriods) {
    PendulumGravity result;
    const double factor = intervalsArePeriods ? 1.0 : 2.0;
    if (!intervals.mean || !(*intervals.mean > 0.0) || !(length > 0.0)) {
        return result;
    }
    // A mean half period of 1.0 s gives T = 2.0 s, and a length of 0.994 m then gives g of about
    // 9.81.
    const double period = factor * *intervals.mean;
    const double g = 4.0 * std::numbers::pi * std::numbers::pi * length / (period * period);
    if (!std::isfinite(g)) {
        return result;
    }
    result.period = period;
    result.value = g;
    if (intervals.standardError) {
        const double periodError = factor * *intervals.standardError;
        result.standardError = 2.0 * g * periodError / period;
    }
    return result;
}

}  // namespace sonotime
