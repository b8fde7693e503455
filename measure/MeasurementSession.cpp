#include "MeasurementSession.h"

namespace sonotime {

void MeasurementSession::Start() {
    run = RunParameters::From(settings);
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    processor.Start(run.processingMode, run.sampleRate, run.channel);
    {
        const auto lock = engine.Lock();
        engine.Reset();
        engine.SetCapacity(run.historyCapacity);
        settings.running = true;
        engine.SetSamplePeriod(run.samplePeriod);
    }
}

void MeasurementSession::Stop() {
    settings.running = false;
}

void MeasurementSession::ProcessBuffer(std::span<const std::int16_t> interleavedFrames,
                                       std::int64_t framesLostBefore) {
    const double sign = settings.amplitudeSign.load(std::memory_order_relaxed);
    const auto lock = engine.Lock();
    if (framesLostBefore > 0) {
        engine.SkipLostValues(framesLostBefore / run.framesPerValue);
        processor.SkipLostFrames();
    }
    processor.ProcessBuffer(interleavedFrames, sign,
                            [this](double value) { engine.AddValue(value); });
}

}  // namespace sonotime
