#pragma once

#include <cstdint>
#include <span>

#include "ArrivalLog.h"
#include "ClockCalibration.h"

namespace sonotime {

// The sample rate from the arrival stamps of a capture against the system's monotonic clock.
// A buffer arrives after its last frame was recorded, by a delay that varies but is never
// negative, so the points (frames, arrival) lie on or above a line whose slope is the true
// period of a frame. The estimate is that line: of all lines below every point, the one
// closest to them on average, which runs along the edge of their lower hull above the middle
// frame (a least-squares line would follow the delays, which bursts of buffers bend). The
// uncertainty comes from how far the lowest point of each tenth of the run lies off the line
// and from how well the two halves of the run, fitted on their own, agree.
//
// The figures are refused, with the reason, when the wall clock was stepped during the capture
// (set by hand or by time synchronisation, which then also slews the monotonic clock), when the
// input stopped delivering for longer than MaxSilenceSeconds, when it jumped (frames lost: a
// part of the run lies well above the line through the rest) or when there is too little.
class SampleClockFit {
  public:
    static constexpr double MinSeconds = 2.0;
    static constexpr double MaxSilenceSeconds = 1.0;
    // More than any steady delay varies; a jump of frames lost moves a part of the run by it.
    static constexpr double MaxJumpSeconds = 0.02;
    // The wall clock may be slewed by at most 500 ppm against the monotonic one; more than this
    // between two stamps is a step.
    static constexpr double MaxClockStepSeconds = 0.002;

    static ClockCalibration Fit(std::span<const ArrivalStamp> stamps, std::int32_t nominalRate);
};

}  // namespace sonotime
