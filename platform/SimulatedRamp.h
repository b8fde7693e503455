#pragma once

namespace sonotime {

// A cart running down a ramp through two light gates, gate A and then gate B a set distance
// further down: the simulated source's scene for two gates. The cart is released from rest at
// the top every Period, speeds up evenly and is lifted back to the top at the end of each
// period, far past both gates, so the beams are free while it returns.
class SimulatedRamp {
  public:
    static constexpr double Period = 3.0;        // seconds from one release to the next
    static constexpr double ReleaseDelay = 0.5;  // seconds into each period
    static constexpr double Acceleration = 0.6;  // m/s^2 along the ramp
    static constexpr double GateA = 0.15;        // metres from the release point
    static constexpr double GateDistance = 0.5;  // metres from gate A to gate B
    static constexpr double FlagLength = 0.022;  // metres
    static constexpr double BeamWidth = 0.001;   // metres: sets how long an edge takes

    // How much of gate A's beam, or gate B's, the cart's flag covers at `seconds` after the
    // start, from 0 (free) to 1 (blocked).
    static double BlockedA(double seconds);
    static double BlockedB(double seconds);

    // The moment the flag's front reaches a gate (its entry), counted from the release.
    static double EntryAfterRelease(double gatePosition);
};

}  // namespace sonotime
