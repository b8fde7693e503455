#include "SimulatedGate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonotime {
namespace {

constexpr double AngularFrequency = 2 * std::numbers::pi / SimulatedGate::Period;

double Position(double seconds) {
    return SimulatedGate::SwingAmplitude * std::cos(AngularFrequency * seconds);
}

// A smooth step over the beam's width: the flag's edge sweeps through a beam of
// finite size, so the light fades out and in instead of jumping.
double EdgeCover(double overlap) {
    const double x = std::clamp(overlap / SimulatedGate::BeamWidth + 0.5, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

}  // namespace

double SimulatedGate::Blocked(double seconds) {
    const double distance = std::abs(Position(seconds) - GateOffset);
    return EdgeCover(FlagLength / 2 - distance);
}

std::int64_t SimulatedGate::CompletedPassages(double seconds) {
    // On the swing away from the release point the flag leaves the beam where its
    // trailing edge passes the gate, x = GateOffset - FlagLength / 2; on the way
    // back where x = GateOffset + FlagLength / 2. Half the beam's width later the
    // light is whole again.
    const double edgeDelay = BeamWidth / 2 / (SwingAmplitude * AngularFrequency);
    const double outward =
        std::acos((GateOffset - FlagLength / 2) / SwingAmplitude) / AngularFrequency + edgeDelay;
    const double back =
        Period - std::acos((GateOffset + FlagLength / 2) / SwingAmplitude) / AngularFrequency +
        edgeDelay;
    std::int64_t passages = 0;
    for (const double firstExit : {outward, back}) {
        if (seconds >= firstExit) {
            passages += static_cast<std::int64_t>(std::floor((seconds - firstExit) / Period)) + 1;
        }
    }
    return passages;
}

double SimulatedGate::Noise() {
    // xorshift64*: cheap, no allocation, good enough for a hiss.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t bits = state * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(bits >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

}  // namespace sonotime
