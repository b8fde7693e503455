#pragma once

// The signals of lab experiments through a light gate, sampled as a sound card would take them:
// an opaque object's edges ramp through the width of the beam, and the gate adds noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace sonotime::testing::lab {

inline constexpr int Rate = 44100;
inline constexpr double G = 9.81;
// Level of a fully blocked beam, noise of the gate (both in full scale) and the
// width of the light beam, which turns each edge into a ramp.
inline constexpr double BlockedLevel = 0.5;
inline constexpr double Noise = 0.003;
inline constexpr double BeamWidth = 0.0005;  // m

// The fraction of the beam covered by an opaque band [from, to] of the object, the
// beam's centre at `position` (both along the object's path).
inline double Covered(double position, double from, double to) {
    const double low = std::max(position - BeamWidth / 2, from);
    const double high = std::min(position + BeamWidth / 2, to);
    return std::clamp((high - low) / BeamWidth, 0.0, 1.0);
}

// Samples the gate's signal for `seconds`, `covered(t)` being the blocked fraction.
template <class Coverage>
std::vector<std::int16_t> GateSignal(double seconds, Coverage covered) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, Noise);
    std::vector<std::int16_t> left(static_cast<std::size_t>(seconds * Rate));
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double level = BlockedLevel * covered(static_cast<double>(i) / Rate) + noise(random);
        left[i] = static_cast<std::int16_t>(std::lround(level * 32767));
    }
    return left;
}

// A bob of `radius` on a pendulum of `length` swinging with amplitude `angle`
// (radians) through the beam at its lowest point, first at `firstPassage` seconds.
inline std::vector<std::int16_t> SwingingPendulum(double length, double angle, double radius,
                                                  double firstPassage, double seconds) {
    const double omega = std::sqrt(G / length);
    return GateSignal(seconds, [=](double t) {
        const double arc = length * angle * std::sin(omega * (t - firstPassage));
        return Covered(arc, -radius, radius);
    });
}

}  // namespace sonotime::testing::lab
