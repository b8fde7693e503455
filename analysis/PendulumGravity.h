#pragma once

#include <optional>

#include "SampleStatistics.h"

namespace sonotime {

// g from a pendulum of length L and its period T, by the small-angle formula
// g = 4 pi^2 L / T^2; the standard error of the mean period carries over as
// sigma_g = 2 g sigma_T / T.
struct PendulumGravity {
    std::optional<double> value;          // m/s^2
    std::optional<double> standardError;  // m/s^2, from two periods on
    std::optional<double> period;         // the T used, in seconds

    // `intervals` are the times between recorded entries: whole periods when only
    // every other passage was recorded (`intervalsArePeriods`), otherwise half
    // periods, so T is twice their mean.
    static PendulumGravity From(double length, const SampleStatistics& intervals,
                                bool intervalsArePeriods);

    // T / T0: how much longer a swing of `amplitude` degrees (0 to 90) takes than a small one,
    // exactly, 1 / AGM(1, cos(amplitude / 2)); 1 for 0.
    static double AmplitudeFactor(double amplitudeDegrees);
};

}  // namespace sonotime
