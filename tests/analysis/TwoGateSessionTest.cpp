// Two gates measured in one run: the session hands each channel of the stereo buffers to its
// own engine and keeps every passage of both, so the pairs are those of the two channels
// measured one at a time, also after the engines' tables have dropped their oldest passages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "CartThroughTwoGates.h"
#include "CrossingTables.h"
#include "GatePairing.h"
#include "GatePassages.h"
#include "MeasurementSession.h"

namespace sonotime {
namespace {

using testing::CartThroughTwoGates;

constexpr double FlagLength = 0.05;

// Hands `frames` to `session` in the buffers a live run takes.
void Replay(MeasurementSession& session, std::span<const std::int16_t> frames) {
    const std::size_t buffer = 2 * static_cast<std::size_t>(session.Run().framesPerBuffer);
    for (std::size_t at = 0; at < frames.size(); at += buffer) {
        session.ProcessBuffer(frames.subspan(at, std::min(buffer, frames.size() - at)));
    }
    session.Stop();
}

// One channel measured on its own, as a one-gate analysis of the recording does.
CrossingTables OneGate(std::span<const std::int16_t> frames, InputChannel channel,
                       double threshold, bool everyPassage = false) {
    MeasurementEngine engine{1000};
    engine.KeepEveryPassage(everyPassage);
    AcquisitionSettings settings;
    settings.channel = channel;
    engine.threshold = threshold;
    engine.hysteresis = 0.01;
    MeasurementSession session{engine, settings};
    session.Start();
    Replay(session, frames);
    return CrossingTables::ReadFrom(engine);
}

struct TwoGateRun {
    MeasurementEngine engineA{1000};
    MeasurementEngine engineB{1000};
    GatePassages passages;
    AcquisitionSettings settings;
    MeasurementSession session{engineA, settings};

    TwoGateRun(double thresholdA, double thresholdB) {
        settings.twoGates = true;
        // The one-gate channel is not used with two gates.
        settings.channel = InputChannel::Right;
        engineA.threshold = thresholdA;
        engineB.threshold = thresholdB;
        engineA.hysteresis = engineB.hysteresis = 0.01;
        session.SetSecondGate(&engineB, &passages);
        session.Start();
    }

    GatePairing Pairs() const {
        const auto lock = engineA.Lock();
        return GatePairing::From(
            {passages.Entries(GatePassages::A), passages.Exits(GatePassages::A)},
            {passages.Entries(GatePassages::B), passages.Exits(GatePassages::B)}, FlagLength, 0.5);
    }
};

void ExpectSameRows(const GatePairing& actual, const GatePairing& expected) {
    ASSERT_EQ(actual.rows.size(), expected.rows.size());
    for (std::size_t k = 0; k < actual.rows.size(); ++k) {
        const GatePairing::Row& a = actual.rows[k];
        const GatePairing::Row& e = expected.rows[k];
        EXPECT_EQ(a.direction, e.direction) << k;
        EXPECT_EQ(a.timeA, e.timeA) << k;
        EXPECT_EQ(a.timeB, e.timeB) << k;
        EXPECT_EQ(a.speedA, e.speedA) << k;
        EXPECT_EQ(a.speedB, e.speedB) << k;
        EXPECT_EQ(a.acceleration, e.acceleration) << k;
    }
}

TEST(TwoGateSessionTest, AStereoReplayGivesThePairsOfItsTwoChannelsMeasuredOneAtATime) {
    CartThroughTwoGates track;
    track.flagLength = FlagLength;
    const std::vector<CartThroughTwoGates::Run> runs = {
        {0.5, 0.8, 1.0}, {2.5, 0.5, 1.5, true}, {4.5, 1.1, 0.6}};
    const std::vector<std::int16_t> frames = track.Render(runs, 7 * track.sampleRate);

    TwoGateRun two(track.levelsA.Middle(), track.levelsB.Middle());
    Replay(two.session, frames);
    EXPECT_TRUE(two.passages.Complete());

    const CrossingTables left = OneGate(frames, InputChannel::Left, track.levelsA.Middle());
    const CrossingTables right = OneGate(frames, InputChannel::Right, track.levelsB.Middle());
    const GatePairing expected = GatePairing::From(
        {left.entryTimes, left.exitTimes}, {right.entryTimes, right.exitTimes}, FlagLength, 0.5);
    ASSERT_EQ(expected.rows.size(), 3u);
    EXPECT_EQ(expected.rows[1].direction, GatePairing::Direction::BToA);
    ExpectSameRows(two.Pairs(), expected);
    // Each engine holds its own gate's tables.
    EXPECT_EQ(CrossingTables::ReadFrom(two.engineA).entryTimes, left.entryTimes);
    EXPECT_EQ(CrossingTables::ReadFrom(two.engineB).entryTimes, right.entryTimes);
}

// Square pulses: gate A dark for 2 ms every 10 ms, gate B the same 4 ms later.
std::vector<std::int16_t> PulseTrain(int passages, int sampleRate) {
    std::vector<std::int16_t> frames(2 * static_cast<std::size_t>(sampleRate / 100) *
                                     (passages + 1));
    for (std::size_t i = 0; i < frames.size() / 2; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const auto dark = [&](double delay) {
            const double since = std::fmod(t - delay, 0.01);
            return t >= delay + 0.005 && t < 0.01 * passages && since >= 0.005 && since < 0.007;
        };
        frames[2 * i] = dark(0.0) ? 20000 : 1000;
        frames[2 * i + 1] = dark(0.004) ? 16000 : 0;
    }
    return frames;
}

TEST(TwoGateSessionTest, PassagesBeyondTheEnginesTablesAreAllKeptAndPaired) {
    const int passages = MeasurementEngine::MaxCrossings + 100;
    TwoGateRun two(0.3, 0.25);
    Replay(two.session, PulseTrain(passages, 44100));

    {
        const auto lock = two.engineA.Lock();
        EXPECT_LT(two.engineA.risingCount, passages);
        EXPECT_EQ(two.engineA.droppedPassages + two.engineA.risingCount, passages);
    }
    EXPECT_TRUE(two.passages.Complete());
    const GatePairing pairs = two.Pairs();
    ASSERT_EQ(pairs.rows.size(), static_cast<std::size_t>(passages));
    for (const GatePairing::Row& row : pairs.rows) {
        ASSERT_EQ(row.direction, GatePairing::Direction::AToB);
        EXPECT_NEAR(*row.timeAB, 0.004, 2.0 / 44100);
        EXPECT_NEAR(*row.speedA, FlagLength / 0.002, 1.0);
    }
}

// A run analysed again one channel at a time, every passage kept, fills the log at once: the
// pairs are those of the live run, also past the engines' tables.
TEST(TwoGateSessionTest, ALogFilledFromEveryPassageOfEachChannelPairsAsTheLiveRun) {
    const int passages = MeasurementEngine::MaxCrossings + 100;
    const std::vector<std::int16_t> frames = PulseTrain(passages, 44100);
    TwoGateRun live(0.3, 0.25);
    Replay(live.session, frames);

    const CrossingTables left = OneGate(frames, InputChannel::Left, 0.3, true);
    const CrossingTables right = OneGate(frames, InputChannel::Right, 0.25, true);
    TwoGateRun filled(0.3, 0.25);
    filled.passages.Fill(left.entryTimes, left.exitTimes, right.entryTimes, right.exitTimes);
    EXPECT_TRUE(filled.passages.InUse());
    EXPECT_TRUE(filled.passages.Complete());
    ASSERT_EQ(filled.Pairs().rows.size(), static_cast<std::size_t>(passages));
    ExpectSameRows(filled.Pairs(), live.Pairs());
}

TEST(TwoGateSessionTest, MorePassagesInOneBufferThanTheTablesHoldEndTheLogBeforeThatBuffer) {
    TwoGateRun two(0.3, 0.25);
    const int framesPerBuffer = two.session.Run().framesPerBuffer;
    std::vector<std::int16_t> quiet(2 * static_cast<std::size_t>(framesPerBuffer), 0);
    std::vector<std::int16_t> first = PulseTrain(3, 44100);
    first.resize(quiet.size(), 0);
    two.session.ProcessBuffer(first);
    ASSERT_TRUE(two.passages.Complete());
    ASSERT_EQ(two.passages.Entries(GatePassages::A).size(), 3u);

    // A flickering gate A: a passage every four samples, far more than the tables hold.
    std::vector<std::int16_t> flicker = quiet;
    for (int i = 0; i < framesPerBuffer; ++i) {
        flicker[2 * i] = (i / 2) % 2 == 0 ? 20000 : 0;
    }
    two.session.ProcessBuffer(flicker);
    two.session.ProcessBuffer(first);

    EXPECT_FALSE(two.passages.Complete());
    EXPECT_EQ(two.passages.Entries(GatePassages::A).size(), 3u);
    EXPECT_EQ(two.passages.Entries(GatePassages::B).size(), 3u);
    EXPECT_EQ(two.Pairs().rows.size(), 3u);
}

}  // namespace
}  // namespace sonotime
