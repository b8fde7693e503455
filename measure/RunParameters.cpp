#include "RunParameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonotime {

RunParameters RunParameters::From(const CaptureSettings& settings) {
    RunParameters run;
    static_cast<CaptureSettings&>(run) = settings;
    run.blockLength = settings.averages * settings.decimation;
    // Integer division: 44100 Hz with decimation 44 gives a 1002 Hz carrier, so a
    // block spans slightly less than `averages` whole carrier periods.
    run.carrierFrequency = settings.sampleRate / settings.decimation;

    const double blocksInTenth = std::trunc(run.sampleRate * 0.1 / run.blockLength);
    run.framesPerBuffer = static_cast<std::int32_t>(blocksInTenth) * run.blockLength;
    if (run.framesPerBuffer == 0) {
        run.framesPerBuffer = run.blockLength;
    }

    // Pauses of half a second happen on a busy machine; twice that is kept in hand.
    const double buffersInSecond =
        std::ceil(static_cast<double>(run.sampleRate) / run.framesPerBuffer);
    run.captureBufferCount = std::clamp(static_cast<std::int32_t>(buffersInSecond) + 1,
                                        MinCaptureBuffers, MaxCaptureBuffers);

    // Five seconds of values, counted in 64 bits: at the highest rates five times
    // the rate does not fit an int32. The engine clamps the capacity anyway.
    const std::int64_t fiveSeconds = run.processingMode == ProcessingMode::Raw
                                         ? std::int64_t{5} * run.sampleRate
                                         : std::int64_t{5} * run.carrierFrequency / run.averages;
    run.historyCapacity = static_cast<std::int32_t>(
        std::min<std::int64_t>(fiveSeconds, std::numeric_limits<std::int32_t>::max()));
    // Times follow the card's true rate; without a correction the factor is exactly 1 and the
    // period the nominal one to the last bit.
    const double trueRate = run.TrueRate();
    if (run.processingMode == ProcessingMode::Raw) {
        run.framesPerValue = 1;
        run.samplePeriod = 1.0 / trueRate;
    } else {
        run.framesPerValue = run.blockLength;
        run.samplePeriod = (1.0 / trueRate) * run.blockLength;
    }
    return run;
}

}  // namespace sonotime
