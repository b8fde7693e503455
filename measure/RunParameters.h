#pragma once

#include <cstdint>

#include "ProcessingMode.h"

namespace sonotime {

struct AcquisitionSettings;

// What one measurement is fixed to when it starts: the settings copied from
// AcquisitionSettings, the capture buffer size and the engine's set-up.
struct RunParameters {
    ProcessingMode processingMode = ProcessingMode::Raw;
    std::int32_t sampleRate = 0;
    std::int32_t decimation = 0;
    std::int32_t averages = 0;
    std::int32_t blockLength = 0;
    std::int32_t carrierFrequency = 0;
    // The largest whole number of blocks in 0.1 s, or one block when a block is longer.
    std::int32_t framesPerBuffer = 0;
    // About five seconds of values; the engine clamps it to its largest capacity.
    std::int32_t historyCapacity = 0;
    double samplePeriod = 0.0;  // seconds between two values

    static RunParameters From(const AcquisitionSettings& settings);
};

}  // namespace sonotime
