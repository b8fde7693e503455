#pragma once

#include <span>
#include <vector>

namespace sonotime {

class ReducedValues;

// How sure each crossing time is, read from the values the detector found it in: the noise of
// the signal around the crossing divided by the slope of its edge. The detector interpolates
// the crossing on the line from the last value before the band (on the side the signal comes
// from) to the first value beyond it; noise of sigma on those two values moves the instant by
//   sigma * D * sqrt((1 - f)^2 + f^2) / |dx|,
// D and dx the line's duration and rise, f where the threshold lies along it. sigma is taken
// from the second differences of the values on both sides of the edge, which neither a
// steady level nor a straight ramp changes, by their median absolute deviation, so the edge's
// corners do not count; raw samples add their quantisation.
struct CrossingUncertainty {
    // Standard uncertainties in seconds, one for each entry and each exit time given; NaN where
    // the values around a crossing cannot tell (it lies outside them, or in a gap).
    std::vector<double> entries;
    std::vector<double> exits;

    // Values on each side of an edge that the noise is taken from.
    static constexpr int NoiseWindow = 32;

    // `values` as the engine read them (the raw sign set), `threshold` and `hysteresis` the
    // band the crossings were found with. An exit that is NaN gets NaN.
    static CrossingUncertainty Of(const ReducedValues& values, double threshold, double hysteresis,
                                  std::span<const double> entryTimes,
                                  std::span<const double> exitTimes);
    // One crossing: `rising` for an entry.
    static double At(const ReducedValues& values, double threshold, double hysteresis, double time,
                     bool rising);
};

}  // namespace sonotime
