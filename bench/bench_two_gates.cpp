// Two-gate analysis of a 10-minute stereo recording at 44100 Hz in raw mode: both
// channels reduced and detected, each by its own engine as one gate is, and the
// passages paired. The recording is in memory, so the figure is the analysis
// alone. "realtime" is the multiple of real time: seconds of sound analysed per
// second.
//
// OneRunOfTwoGates takes the same recording through one two-gate run, as the window's live path
// does.
//
// The recording: a cart through two gates 0.5 m apart every 4 seconds (150 runs,
// fewer than the engine's tables hold, so no passage is dropped), at 0.3 to
// 1.2 m/s and 0.4 to 2 m/s^2, every fourth one from B to A.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <vector>

#include "CartThroughTwoGates.h"
#include "CrossingTables.h"
#include "GatePairing.h"
#include "GatePassages.h"
#include "MeasurementSession.h"

namespace {

using sonotime::testing::CartThroughTwoGates;

constexpr int Seconds = 600;
constexpr int SampleRate = 44100;

std::vector<std::int16_t> TenMinutes(const CartThroughTwoGates& track) {
    std::vector<CartThroughTwoGates::Run> runs;
    for (int k = 0; k < Seconds / 4; ++k) {
        const double speed = 0.3 + 0.9 * ((k * 7) % 24) / 23.0;
        const double acceleration = 0.4 + 1.6 * ((k * 5) % 24) / 23.0;
        runs.push_back({2.0 + 4.0 * k, speed, acceleration, k % 4 == 3});
    }
    return track.Render(runs, static_cast<std::int64_t>(Seconds) * SampleRate);
}

// One gate: a channel, its own engine and session, its threshold half-way
// between its levels.
struct Gate {
    sonotime::MeasurementEngine engine{1000};
    sonotime::AcquisitionSettings settings;
    sonotime::MeasurementSession session{engine, settings};

    Gate(sonotime::InputChannel channel, const CartThroughTwoGates::Levels& levels,
         double flagLength) {
        settings.channel = channel;
        engine.threshold = levels.Middle();
        engine.hysteresis = 0.01;
        engine.distance = flagLength;
    }
};

void AnalyzeTwoGates(benchmark::State& state) {
    const CartThroughTwoGates track;
    const std::vector<std::int16_t> recording = TenMinutes(track);
    Gate gateA(sonotime::InputChannel::Left, track.levelsA, track.flagLength);
    Gate gateB(sonotime::InputChannel::Right, track.levelsB, track.flagLength);
    std::size_t rows = 0;
    std::size_t pairs = 0;
    for (auto _ : state) {
        const std::span<const std::int16_t> all(recording);
        sonotime::CrossingTables tables[2];
        int g = 0;
        for (Gate* gate : {&gateA, &gateB}) {
            gate->session.Start();
            const std::size_t buffer =
                2 * static_cast<std::size_t>(gate->session.Run().framesPerBuffer);
            for (std::size_t at = 0; at < all.size(); at += buffer) {
                gate->session.ProcessBuffer(all.subspan(at, std::min(buffer, all.size() - at)));
            }
            gate->session.Stop();
            tables[g++] = sonotime::CrossingTables::ReadFrom(gate->engine);
        }
        const sonotime::GatePairing pairing = sonotime::GatePairing::From(
            {tables[0].entryTimes, tables[0].exitTimes},
            {tables[1].entryTimes, tables[1].exitTimes}, track.flagLength, track.gateDistance);
        rows = pairing.rows.size();
        pairs = static_cast<std::size_t>(
            std::count_if(pairing.rows.begin(), pairing.rows.end(),
                          [](const sonotime::GatePairing::Row& row) { return row.direction; }));
        benchmark::DoNotOptimize(pairing.rows.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(Seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pairs"] = static_cast<double>(pairs);
}

BENCHMARK(AnalyzeTwoGates)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same recording through the live path of a two-gate run: one session hands each buffer's
// two channels to the two engines under both locks and logs their passages; the pairs are then
// made from the log.
void OneRunOfTwoGates(benchmark::State& state) {
    const CartThroughTwoGates track;
    const std::vector<std::int16_t> recording = TenMinutes(track);
    sonotime::MeasurementEngine engineA{1000};
    sonotime::MeasurementEngine engineB{1000};
    sonotime::GatePassages passages;
    sonotime::AcquisitionSettings settings;
    settings.twoGates = true;
    engineA.threshold = track.levelsA.Middle();
    engineB.threshold = track.levelsB.Middle();
    engineA.hysteresis = engineB.hysteresis = 0.01;
    engineA.distance = engineB.distance = track.flagLength;
    sonotime::MeasurementSession session{engineA, settings};
    session.SetSecondGate(&engineB, &passages);
    std::size_t pairs = 0;
    for (auto _ : state) {
        const std::span<const std::int16_t> all(recording);
        session.Start();
        const std::size_t buffer = 2 * static_cast<std::size_t>(session.Run().framesPerBuffer);
        for (std::size_t at = 0; at < all.size(); at += buffer) {
            session.ProcessBuffer(all.subspan(at, std::min(buffer, all.size() - at)));
        }
        session.Stop();
        const auto lock = engineA.Lock();
        const sonotime::GatePairing pairing =
            sonotime::GatePairing::From({passages.Entries(sonotime::GatePassages::A),
                                         passages.Exits(sonotime::GatePassages::A)},
                                        {passages.Entries(sonotime::GatePassages::B),
                                         passages.Exits(sonotime::GatePassages::B)},
                                        track.flagLength, track.gateDistance);
        pairs = static_cast<std::size_t>(
            std::count_if(pairing.rows.begin(), pairing.rows.end(),
                          [](const sonotime::GatePairing::Row& row) { return row.direction; }));
        benchmark::DoNotOptimize(pairing.rows.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(Seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pairs"] = static_cast<double>(pairs);
}

BENCHMARK(OneRunOfTwoGates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
