#pragma once

#include <array>
#include <cstdint>

#include "InputChannel.h"
#include "ProcessingMode.h"

namespace sonotime {

// How sound is captured and reduced to values: what a run fixes when it starts, and what
// decides the values a run's sound reduces to when it is analysed again (with the sign of the
// amplitude, kept beside it). A run's settings and the capture path's settings both begin with
// it, so that one is handed to the other whole.
struct CaptureSettings {
    // The capture rates offered; each is twice the one before.
    static constexpr std::array<std::int32_t, 3> SampleRates = {11025, 22050, 44100};
    static constexpr std::int32_t DefaultSampleRate = 44100;
    static constexpr std::int32_t DefaultDecimation = 44;
    static constexpr std::int32_t DefaultAverages = 1;
    static constexpr std::int32_t MinDecimation = 4;
    static constexpr std::int32_t MaxDecimation = 441;
    static constexpr std::int32_t MinAverages = 1;
    static constexpr std::int32_t MaxAverages = 100;
    // The largest correction of the sound card's clock: a card further off is broken.
    static constexpr double MaxClockPpm = 50000.0;
    // A card that was never calibrated is taken to be right to 100 ppm, as crystals are.
    static constexpr double DefaultClockPpmUncertainty = 100.0;
    static constexpr double MaxClockPpmUncertainty = 50000.0;

    std::int32_t sampleRate = DefaultSampleRate;  // frames per second
    std::int32_t decimation = DefaultDecimation;  // frames in one carrier period
    std::int32_t averages = DefaultAverages;      // carrier periods in one block
    ProcessingMode processingMode = ProcessingMode::Raw;
    InputChannel channel = InputChannel::Left;  // the one the gate is on
    // Two gates: gate A on the left channel, gate B on the right, each with its own engine
    // (`channel` is then not used).
    bool twoGates = false;
    // How far the sound card's true rate is off its nominal one, in millionths (from a
    // calibration): every time is counted at the true rate.
    double clockPpm = 0.0;
    // How sure that correction is (a standard uncertainty, in millionths): the results'
    // uncertainty takes it as the clock's part.
    double clockPpmUncertainty = DefaultClockPpmUncertainty;

    // Frames a second at the card's true rate; exactly `sampleRate` without a correction.
    double TrueRate() const { return sampleRate * (1.0 + clockPpm * 1e-6); }
    // The clock's relative standard uncertainty, as the results take it.
    double ClockUncertainty() const { return clockPpmUncertainty / 1e6; }

    bool operator==(const CaptureSettings&) const = default;
};

}  // namespace sonotime
