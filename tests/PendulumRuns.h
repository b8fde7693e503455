#pragma once

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "Run.h"

namespace sonotime::testing {

// The g the pendulums swing in.
inline constexpr double PendulumG = 9.81;

// Pendulums of five lengths: twenty periods each of the length's true period, off by a small
// known scatter, and each run's length entered with its uncertainty.
inline std::vector<Run> PendulumRuns() {
    const double lengths[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    const double scatter[] = {0.0011, -0.0007, 0.0004, -0.0012, 0.0008};
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) {
        Run run;
        run.number = i + 1;
        run.settings.sampleRate = 44100;
        run.settings.pendulum = true;
        run.experiment.experiment = Experiment::Pendulum;
        run.experiment.pendulumLength = {lengths[i], 0.001};
        run.startTime = Run::StartTime(std::chrono::milliseconds(1'798'000'000'000LL + i * 60'000));
        run.tables.pendulumMode = true;
        const double period = 2.0 * std::numbers::pi * std::sqrt(lengths[i] / PendulumG);
        double t = 0.3;
        for (int k = 0; k <= 20; ++k) {
            run.tables.entryTimes.push_back(t);
            run.tables.exitTimes.push_back(t + 0.02);
            run.tables.speeds.push_back(1.0);
            // The periods scatter around the run's own (the pendulum's with its offset).
            const double next = period + scatter[i] + ((k % 2) != 0 ? 0.0004 : -0.0004);
            if (k < 20) {
                run.tables.intervals.push_back(next);
            }
            t += next;
        }
        run.lengthFrames = static_cast<std::int64_t>((t + 1.0) * 44100);
        run.variedValue = Measured{lengths[i], 0.002};
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace sonotime::testing
