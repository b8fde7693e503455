// Reduction plus detection of one capture buffer (4400 frames at 44100 Hz,
// decimation 44, averages 1) in each processing mode. "realtime" is the multiple
// of real time: seconds of audio reduced per second.
//
// ReduceGateBuffer feeds a gate signal made for each mode, with a passage every
// 40 ms (2.5 per buffer, more than any pendulum or trolley gives).
// ReduceWorstCaseBuffer feeds a raw signal that crosses the threshold every
// 22 frames, so the full crossing tables shift at every passage.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "MeasurementSession.h"

namespace {

using sonotime::ProcessingMode;

struct GateSetup {
    double threshold;
    double hysteresis;
    double amplitudeSign;
};

GateSetup SetupFor(ProcessingMode mode) {
    switch (mode) {
        case ProcessingMode::FourierAmplitude:
            return {0.85, 0.02, -1.0};  // a blocked beam weakens the carrier
        case ProcessingMode::FmDemodulation:
            return {5000.0, 100.0, 1.0};  // the tone moves from 4 to 6 kHz
        default:
            return {0.1, 0.01, 1.0};
    }
}

std::vector<std::int16_t> GateBuffer(ProcessingMode mode, int frames) {
    std::vector<std::int16_t> buffer(2 * frames);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-200.0, 200.0);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const bool dark = i % 1764 < 441;
        double sample = (dark ? 12000.0 : 800.0) + noise(random);
        if (mode == ProcessingMode::FourierAmplitude) {
            phase += 2 * M_PI * 1002 / 44100;
            sample = (dark ? 2000.0 : 16000.0) * std::cos(phase) + noise(random);
        } else if (mode == ProcessingMode::FmDemodulation) {
            phase += 2 * M_PI * (dark ? 6000.0 : 4000.0) / 44100;
            sample = 12000.0 * std::sin(phase) + noise(random);
        }
        buffer[2 * i] = static_cast<std::int16_t>(sample);
        buffer[2 * i + 1] = static_cast<std::int16_t>(-sample);
    }
    return buffer;
}

std::vector<std::int16_t> WorstCaseBuffer(int frames) {
    std::vector<std::int16_t> buffer(2 * frames);
    for (int i = 0; i < frames; ++i) {
        buffer[2 * i] = i % 22 < 11 ? 16000 : 0;
    }
    return buffer;
}

void Reduce(benchmark::State& state, ProcessingMode mode, const GateSetup& setup,
            std::vector<std::int16_t> (*makeBuffer)(ProcessingMode, int)) {
    sonotime::MeasurementEngine engine(1000);
    sonotime::AcquisitionSettings settings;
    settings.processingMode = mode;
    settings.amplitudeSign = setup.amplitudeSign;
    engine.threshold = setup.threshold;
    engine.hysteresis = setup.hysteresis;
    sonotime::MeasurementSession session(engine, settings);
    session.Start();
    const int frames = session.Run().framesPerBuffer;
    const auto buffer = makeBuffer(mode, frames);
    for (auto _ : state) {
        session.ProcessBuffer(buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(frames) / settings.sampleRate,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["entries"] =
        engine.risingCount;  // the tables are full: every passage shifts them
}

void ReduceGateBuffer(benchmark::State& state) {
    const auto mode = static_cast<ProcessingMode>(state.range(0));
    Reduce(state, mode, SetupFor(mode), GateBuffer);
}

void ReduceWorstCaseBuffer(benchmark::State& state) {
    Reduce(state, ProcessingMode::Raw, SetupFor(ProcessingMode::Raw),
           [](ProcessingMode, int frames) { return WorstCaseBuffer(frames); });
}

BENCHMARK(ReduceGateBuffer)
    ->ArgName("mode")
    ->Arg(static_cast<int>(ProcessingMode::Raw))
    ->Arg(static_cast<int>(ProcessingMode::Average))
    ->Arg(static_cast<int>(ProcessingMode::FourierAmplitude))
    ->Arg(static_cast<int>(ProcessingMode::FmDemodulation));
BENCHMARK(ReduceWorstCaseBuffer);

}  // namespace

BENCHMARK_MAIN();
