#pragma once

#include <cstdint>
#include <string>

namespace sonotime {

// The sound card's true sample rate as measured against a reference, and how far it is off.
struct ClockCalibration {
    std::int32_t nominalRate = 0;
    double measuredRate = 0.0;
    double ppm = 0.0;             // (measured / nominal - 1) in millionths
    double uncertaintyPpm = 0.0;  // one standard uncertainty of `ppm`
    double seconds = 0.0;         // the span of sound the figures come from
    // Why there are no figures (the input stopped, the clock was set, ...); empty when they
    // stand.
    std::string problem;

    bool Ok() const { return problem.empty(); }
    static double PpmOf(double measuredRate, std::int32_t nominalRate) {
        return (measuredRate / nominalRate - 1.0) * 1e6;
    }
};

// What the status bar and `record` say of a card far off its nominal rate, e.g. "the sound
// card delivers 43218 frames a second by the system clock, not 44100 (-2.00 %): every time is
// off by as much; calibrate the clock".
std::string FarOffRateText(const ClockCalibration& rate);

}  // namespace sonotime
