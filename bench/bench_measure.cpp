// Reduction plus detection of one capture buffer (4400 frames at 44100 Hz,
// decimation 44, averages 1) in each processing mode. "realtime" is the multiple
// of real time: seconds of audio reduced per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "MeasurementSession.h"

namespace {

using sonotime::ProcessingMode;

// A carrier-modulated gate signal with a level step and a frequency shift while
// the beam is blocked, so every mode sees crossings.
std::vector<std::int16_t> GateBuffer(int frames) {
    std::vector<std::int16_t> buffer(2 * frames);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const bool dark = (i / 441) % 4 == 0;
        phase += 2 * M_PI * (dark ? 1500.0 : 1002.0) / 44100;
        const double sample = (dark ? 6000 : 1000) + (dark ? 8000 : 16000) * std::sin(phase);
        buffer[2 * i] = static_cast<std::int16_t>(sample);
        buffer[2 * i + 1] = static_cast<std::int16_t>(-sample);
    }
    return buffer;
}

void ReduceOneBuffer(benchmark::State& state) {
    sonotime::MeasurementEngine engine(1000);
    sonotime::AcquisitionSettings settings;
    settings.processingMode = static_cast<ProcessingMode>(state.range(0));
    engine.threshold = settings.processingMode == ProcessingMode::FmDemodulation ? 1250 : 0.1;
    engine.hysteresis = 0.01;
    sonotime::MeasurementSession session(engine, settings);
    session.Start();
    const int frames = session.Run().framesPerBuffer;
    const auto buffer = GateBuffer(frames);
    for (auto _ : state) {
        session.ProcessBuffer(buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(frames) / settings.sampleRate,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["crossings"] = engine.risingCount;
}

BENCHMARK(ReduceOneBuffer)
    ->ArgName("mode")
    ->Arg(static_cast<int>(ProcessingMode::Raw))
    ->Arg(static_cast<int>(ProcessingMode::Average))
    ->Arg(static_cast<int>(ProcessingMode::FourierAmplitude))
    ->Arg(static_cast<int>(ProcessingMode::FmDemodulation));

}  // namespace

BENCHMARK_MAIN();
