// An experiment's results, fits and budget recomputed from a run of 10,000 passages, as the
// window does after every passage left out or taken back in and after a re-analysis: a picket
// fence and a pulley (a line through 9,999 rates), a pendulum (a mean of 9,999 periods) and a
// plain gate (dark times, intervals, speeds), each with every crossing's own uncertainty and a
// few passages left out; and a pendulum measured without pendulum mode (20,000 passages, timed
// over the whole periods of every second). The goal is 5 ms for each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "ExperimentResults.h"

namespace {

using namespace sonotime;

constexpr int Passages = 10000;

// Entries of an object speeding up through the gate, with a little timing noise; a pendulum's
// `passages` one period apart in pendulum mode, or half a period without.
CrossingTables Run(bool pendulum, bool pendulumMode = true, int passages = Passages) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 5e-6);
    CrossingTables tables;
    tables.pendulumMode = pendulum && pendulumMode;
    const double apart = pendulumMode ? 1.4 : 0.7;
    for (int k = 0; k < passages; ++k) {
        const double t = pendulum ? 0.5 + apart * k : std::sqrt(2 * 0.01 * (k + 1) / 9.81) * 30;
        tables.entryTimes.push_back(t + noise(random));
        tables.exitTimes.push_back(t + 0.004 + noise(random));
        tables.speeds.push_back(0.022 / 0.004);
    }
    for (int k = 0; k + 1 < passages; ++k) {
        tables.intervals.push_back(tables.entryTimes[k + 1] - tables.entryTimes[k]);
    }
    return tables;
}

void Recompute(benchmark::State& state, Experiment experiment, bool pendulumMode = true) {
    const int passages = pendulumMode ? Passages : 2 * Passages;
    const CrossingTables tables = Run(experiment == Experiment::Pendulum, pendulumMode, passages);
    CrossingUncertainty crossings;
    crossings.entries.assign(static_cast<std::size_t>(passages), 5e-6);
    crossings.exits.assign(static_cast<std::size_t>(passages), 5e-6);
    ExperimentSetup setup;
    setup.experiment = experiment;
    setup.pendulumLength = {0.5, 0.001};
    setup.stripeSpacing = {0.01, 0.0001};
    setup.spokes = 12;
    setup.pulleyRadius = {0.025, 0.0005};
    LeftOutPassages leftOut;
    for (const int passage : {3, 700, 5000, 9998}) {
        leftOut.Set(passage, true);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExperimentResults::Of(tables, setup, leftOut, &crossings));
    }
}

void BM_PicketFence(benchmark::State& state) {
    Recompute(state, Experiment::PicketFence);
}
void BM_Pulley(benchmark::State& state) {
    Recompute(state, Experiment::Pulley);
}
void BM_Pendulum(benchmark::State& state) {
    Recompute(state, Experiment::Pendulum);
}
void BM_PendulumOfEveryPassage(benchmark::State& state) {
    Recompute(state, Experiment::Pendulum, false);
}
void BM_Gate(benchmark::State& state) {
    Recompute(state, Experiment::Gate);
}

BENCHMARK(BM_PicketFence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pulley)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pendulum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PendulumOfEveryPassage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
