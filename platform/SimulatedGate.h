#pragma once

#include <cstdint>

namespace sonotime {

// A pendulum swinging through a light gate: the bob carries a flag that cuts the
// beam twice a period, once on each swing. The gate stands a little off the lowest
// point, as it does on a lab bench, so successive entries alternate slightly
// around half a period while every second one is a whole period apart.
class SimulatedGate {
  public:
    static constexpr double Period = 1.6;           // seconds
    static constexpr double SwingAmplitude = 0.12;  // metres, along the arc
    static constexpr double GateOffset = 0.004;     // metres from the lowest point
    static constexpr double FlagLength = 0.022;     // metres
    static constexpr double BeamWidth = 0.001;      // metres: sets how long an edge takes

    // How much of the beam the flag covers at `seconds` after the release, from 0
    // (free) to 1 (blocked). The bob is released at the far end of its swing, so
    // the beam is free at the start.
    static double Blocked(double seconds);

    // Passages whose flag has left the beam by `seconds`.
    static std::int64_t CompletedPassages(double seconds);

    // A little noise from a fixed seed, evenly spread in [-1, 1]: the same run gives
    // the same signal.
    double Noise();

  private:
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
};

}  // namespace sonotime
