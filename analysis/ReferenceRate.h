#pragma once

#include <cstdint>
#include <span>

#include "ClockCalibration.h"

namespace sonotime {

// The sample rate from a reference in the sound itself, independent of the system's clock: the
// leading edges of a 1 PPS pulse (a GPS receiver's), whose spacing in frames is the true rate,
// or the rising zero crossings of a tone of known frequency, whose period in frames is the true
// rate over the frequency. The rate is the least-squares slope of edge position against edge
// number (the timing noise of edges is symmetric, unlike a buffer's delay); its uncertainty
// comes from the slope's standard error and the two halves agreeing.
//
// A reference that is not there is refused, with the reason: too few edges, edges not a second
// (a period of the tone) apart within MaxOffsetFraction of the nominal rate, a tone at another
// frequency, or edges missing or extra in between.
struct ReferenceRate {
    // A card this far off is broken, not slow; further off, an edge is taken to be missing.
    static constexpr double MaxOffsetFraction = 0.05;
    static constexpr int MinPulses = 3;
    static constexpr int MinToneCycles = 100;

    static ClockCalibration FromPulses(std::span<const double> edgeFrames,
                                       std::int32_t nominalRate);
    static ClockCalibration FromTone(std::span<const double> crossingFrames,
                                     std::int32_t nominalRate, double toneHertz);
};

}  // namespace sonotime
