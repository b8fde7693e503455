#pragma once

#include <cstdint>

#include "CaptureBuffers.h"
#include "CaptureSettings.h"

namespace sonotime {

// What one measurement is fixed to when it starts: its capture settings, the capture buffer
// size and the engine's set-up.
struct RunParameters : CaptureSettings {
    // Even a block of several seconds leaves the device a buffer to fill while one
    // is reduced and one waits.
    static constexpr std::int32_t MinCaptureBuffers = 3;
    static constexpr std::int32_t MaxCaptureBuffers = CaptureBuffers::MaxBuffers;

    std::int32_t blockLength = 0;
    std::int32_t carrierFrequency = 0;
    // The largest whole number of blocks in 0.1 s, or one block when a block is longer.
    std::int32_t framesPerBuffer = 0;
    // Buffers in rotation: with the one being reduced, about a second of sound
    // more, so a capture thread held up by a busy machine loses nothing.
    std::int32_t captureBufferCount = 0;
    // Frames behind one value: 1 in Raw, one block in the other modes.
    std::int32_t framesPerValue = 0;
    // About five seconds of values; the engine clamps it to its largest capacity.
    std::int32_t historyCapacity = 0;
    double samplePeriod = 0.0;  // seconds between two values, at the card's true rate

    static RunParameters From(const CaptureSettings& settings);
};

}  // namespace sonotime
