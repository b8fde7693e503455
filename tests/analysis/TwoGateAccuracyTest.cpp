// A cart rolling through two gates on one stereo input, each channel measured by
// its own engine as one gate is, then paired: the time between the gates and the
// acceleration against the truth the signal was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "CartThroughTwoGates.h"
#include "CrossingTables.h"
#include "GatePairing.h"
#include "MeasurementSession.h"

namespace sonotime {
namespace {

using testing::CartThroughTwoGates;

// One gate: its channel of the stereo signal, reduced and detected in raw mode with
// a threshold half-way between its two levels.
struct GateChannel {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    MeasurementSession session{engine, settings};

    GateChannel(InputChannel channel, const CartThroughTwoGates::Levels& levels,
                double flagLength) {
        settings.channel = channel;
        engine.threshold = levels.Middle();
        engine.hysteresis = 0.01;
        engine.distance = flagLength;
        session.Start();
    }

    CrossingTables Measure(std::span<const std::int16_t> frames) {
        const std::size_t buffer = 2 * static_cast<std::size_t>(session.Run().framesPerBuffer);
        for (std::size_t at = 0; at < frames.size(); at += buffer) {
            session.ProcessBuffer(frames.subspan(at, std::min(buffer, frames.size() - at)));
        }
        session.Stop();
        return CrossingTables::ReadFrom(engine);
    }
};

TEST(TwoGateAccuracyTest, TimeBetweenTheGatesAndAccelerationOfASyntheticCart) {
    // Gates 0.5 m apart, a 5 cm flag, beams 0.3 mm wide (an edge lasts 7 to 44
    // samples), 16-bit samples with even noise of 0.1 % of full scale.
    CartThroughTwoGates track;
    // Runs 3 s apart at speeds from 0.3 to 1.2 m/s and accelerations from 0.4 to
    // 2 m/s^2 (a cart on ramps of 2 to 12 degrees), every fourth one from B to A.
    // Their starts fall anywhere between two samples.
    std::vector<CartThroughTwoGates::Run> runs;
    for (int k = 0; k < 24; ++k) {
        const double speed = 0.3 + 0.9 * ((k * 7) % 24) / 23.0;
        const double acceleration = 0.4 + 1.6 * ((k * 5) % 24) / 23.0;
        runs.push_back({1.0 + 3.0 * k + 0.37e-4 * k, speed, acceleration, k % 4 == 3});
    }
    const auto frames = track.Render(runs, static_cast<std::int64_t>(3.0 * 24 * 44100));

    GateChannel gateA(InputChannel::Left, track.levelsA, track.flagLength);
    GateChannel gateB(InputChannel::Right, track.levelsB, track.flagLength);
    const CrossingTables tablesA = gateA.Measure(frames);
    const CrossingTables tablesB = gateB.Measure(frames);
    const GatePairing pairing = GatePairing::From({tablesA.entryTimes, tablesA.exitTimes},
                                                  {tablesB.entryTimes, tablesB.exitTimes},
                                                  track.flagLength, track.gateDistance);

    ASSERT_EQ(pairing.rows.size(), runs.size());
    double squaredTimeError = 0.0;
    double worstTimeError = 0.0;
    double worstAcceleration = 0.0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const GatePairing::Row& row = pairing.rows[k];
        const CartThroughTwoGates::Run& run = runs[k];
        ASSERT_EQ(row.direction,
                  run.fromB ? GatePairing::Direction::BToA : GatePairing::Direction::AToB)
            << k;
        ASSERT_TRUE(row.timeAB && row.acceleration && row.speedAB) << k;
        const double timeError = *row.timeAB - run.TimeBetween(track.gateDistance);
        squaredTimeError += timeError * timeError;
        worstTimeError = std::max(worstTimeError, std::abs(timeError));
        const double relative = std::abs(*row.acceleration / run.acceleration - 1);
        worstAcceleration = std::max(worstAcceleration, relative);
        EXPECT_LE(relative, 0.005) << k;
    }
    const double rmsTimeError = std::sqrt(squaredTimeError / runs.size());
    std::printf("tAB error: RMS %.3f us, worst %.3f us; acceleration: worst %.4f %%\n",
                rmsTimeError * 1e6, worstTimeError * 1e6, worstAcceleration * 100);
    EXPECT_LE(rmsTimeError, 1e-6);
}

}  // namespace
}  // namespace sonotime
