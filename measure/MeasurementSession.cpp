/*
 * Turns buffers of stereo frames into values and hands them to one engine, or to two when both
 * gates are in use. Start fixes the run's parameters before the first buffer, and ProcessBuffer
 * then works from that copy, reading just the amplitude sign from the settings each time. Both
 * methods take the engine's lock before gate B's, so the two cannot deadlock against each other.
 */
#include "MeasurementSession.h"

#include <mutex>

namespace sonotime {

void MeasurementSession::Start() {
    run = RunParameters::From(settings);
    // Two gates need the second engine and the log as well as the setting; later code tests
    // run.twoGates alone before it follows these pointers.
    run.twoGates = run.twoGates && gateB != nullptr && gatePassages != nullptr;
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    processor.Start(run.processingMode, run.TrueRate(),
                    run.twoGates ? InputChannel::Left : run.channel);
    processorB.Start(run.processingMode, run.TrueRate(), InputChannel::Right);
    const auto lock = engine.Lock();
    PrepareEngine(engine, run);
    if (run.twoGates) {
        const auto lockB = gateB->Lock();
        PrepareEngine(*gateB, run);
        gatePassages->Start();
    } else if (gatePassages != nullptr) {
        gatePassages->EndUse();
    }
    settings.running = true;
}

void MeasurementSession::PrepareEngine(MeasurementEngine& target, const RunParameters& run) {
    target.Reset();
    target.SetCapacity(run.historyCapacity);
    target.SetSamplePeriod(run.samplePeriod);
}

void MeasurementSession::Stop() {
    settings.running = false;
}

bool MeasurementSession::ProcessBuffer(std::span<const std::int16_t> interleavedFrames,
                                       std::int64_t framesLostBefore) {
    const double sign = settings.amplitudeSign.load(std::memory_order_relaxed);
    const auto lock = engine.Lock();
    std::unique_lock<std::mutex> lockB;
    if (run.twoGates) {
        lockB = gateB->Lock();
    }
    const bool restarted = restartNext;
    if (restarted) {
        restartNext = false;
        processor.SkipLostFrames();
        processorB.SkipLostFrames();
        // The engines were reset for the new run, so moving their clocks on for older losses would
        // shift its times.
        framesLostBefore = 0;
    }
    if (framesLostBefore > 0) {
        const std::int64_t lostValues = framesLostBefore / run.framesPerValue;
        engine.SkipLostValues(lostValues);
        processor.SkipLostFrames();
        if (run.twoGates) {
            gateB->SkipLostValues(lostValues);
            processorB.SkipLostFrames();
        }
    }
    Reduce(processor, engine, interleavedFrames, sign);
    if (run.twoGates) {
        Reduce(processorB, *gateB, interleavedFrames, sign);
        gatePassages->Take(engine, *gateB);
    }
    return restarted;
}

void MeasurementSession::Reduce(BlockProcessor& reduce, MeasurementEngine& target,
                                std::span<const std::int16_t> interleavedFrames, double sign) {
    std::size_t count = 0;
    reduce.ProcessBuffer(interleavedFrames, sign, [&](double value) {
        batch[count++] = value;
        if (count == batch.size()) {
            target.AddValues(batch);
            count = 0;
        }
    });
    // The last, partly filled batch goes in here, so 5000 values arrive as 2048, 2048 and 904, and
    // the batch is free again for the other gate.
    target.AddValues(std::span<const double>(batch).first(count));
}

}  // namespace sonotime
