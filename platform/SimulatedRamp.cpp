#include "SimulatedRamp.h"

#include <algorithm>
#include <cmath>

namespace sonotime {
namespace {

// Where the flag's front is: evenly faster from the release, at rest before it.
double Front(double seconds) {
    const double sinceRelease =
        std::fmod(seconds, SimulatedRamp::Period) - SimulatedRamp::ReleaseDelay;
    if (sinceRelease <= 0.0) {
        return 0.0;
    }
    return SimulatedRamp::Acceleration * sinceRelease * sinceRelease / 2;
}

// The part of the beam at `gate` that the flag, behind its front, covers: a smooth step over
// the beam's width, as the flag's edge sweeps through a beam of finite size.
double Cover(double seconds, double gate) {
    const double middle = Front(seconds) - SimulatedRamp::FlagLength / 2;
    const double overlap = SimulatedRamp::FlagLength / 2 - std::abs(middle - gate);
    const double x = std::clamp(overlap / SimulatedRamp::BeamWidth + 0.5, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

}  // namespace

double SimulatedRamp::BlockedA(double seconds) {
    return Cover(seconds, GateA);
}

double SimulatedRamp::BlockedB(double seconds) {
    return Cover(seconds, GateA + GateDistance);
}

double SimulatedRamp::EntryAfterRelease(double gatePosition) {
    return std::sqrt(2 * gatePosition / Acceleration);
}

}  // namespace sonotime
