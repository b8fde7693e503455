/*
 * Feeds synthetic gate signals through a session and checks the entry and exit times that end up
 * in the engine. The parameterised tests run once for each of four processing modes: the fixture
 * sets mode, block size and threshold, GateSignal makes a sound that crosses this threshold, and
 * Measure starts the session, passes the sound in chunks and stops it. Engine, settings and
 * session are shared within a test, so a second Measure starts over on the same engine. A separate
 * test covers a sign change between two buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "FrameBuilder.h"
#include "MeasurementSession.h"

namespace sonotime {
namespace {

// A gate signal with `passages` dark intervals of 20 ms every 0.3 s, made for
// each mode: a level that rises while the beam is blocked (raw, average), a
// 1002 Hz carrier that grows (Fourier amplitude), or a tone whose frequency rises
// from 1000 to 1500 Hz (FM).
std::vector<int> GateSignal(ProcessingMode mode, int passages) {
    const int sampleRate = 44100;
    // One period more than there are passages keeps the beam free at the end, so the last exit
    // lies well inside the signal: 5 passages give about 79,380 frames, or 1.8 s.
    const int frames = static_cast<int>(0.3 * sampleRate * (passages + 1));
    std::vector<int> left(frames);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double sinceEntry = std::fmod(t, 0.3) - 0.2;
        const bool dark = t < 0.3 * passages && sinceEntry >= 0 && sinceEntry < 0.02;
        double level = dark ? 12000 : 800;
        double amplitude = 4000;
        double frequency = 1000;
        if (mode == ProcessingMode::FourierAmplitude) {
            level = 0;
            amplitude = dark ? 16000 : 2000;
            frequency = 1002;
        } else if (mode == ProcessingMode::FmDemodulation) {
            level = 0;
            frequency = dark ? 1500 : 1000;
        }
        // The phase is summed step by step, because computing it from t would make the tone jump
        // wherever the frequency changes.
        phase += 2 * M_PI * frequency / sampleRate;
        left[i] = static_cast<int>(level + amplitude * std::sin(phase));
    }
    return left;
}

struct CrossingTables {
    std::vector<double> rising, falling;
};

// FM interpolates with frame indices counted from the buffer's start, so other
// buffer sizes may change the last bits of a time, never more.
void ExpectSameTables(const CrossingTables& actual, const CrossingTables& expected) {
    // A failed ASSERT leaves this helper, so the loops below never index past a shorter table; the
    // calling test goes on.
    ASSERT_EQ(actual.rising.size(), expected.rising.size());
    ASSERT_EQ(actual.falling.size(), expected.falling.size());
    for (std::size_t k = 0; k < actual.rising.size(); ++k) {
        EXPECT_NEAR(actual.rising[k], expected.rising[k], 1e-12) << "entry " << k;
    }
    for (std::size_t k = 0; k < actual.falling.size(); ++k) {
        EXPECT_NEAR(actual.falling[k], expected.falling[k], 1e-12) << "exit " << k;
    }
}

class MeasurementSessionTest : public ::testing::TestWithParam<ProcessingMode> {
  protected:
    MeasurementSessionTest() : session(engine, settings) {
        settings.processingMode = GetParam();
        // FM needs blocks of several periods of the tone: 10 ms.
        settings.decimation = GetParam() == ProcessingMode::FmDemodulation ? 441 : 44;
        // 0.2 separates the levels on the scale where 32768 is 1: in raw mode the free signal
        // peaks at 4800 / 32768 = 0.146, and the blocked one does not fall below 8000 / 32768 =
        // 0.244.
        engine.threshold = GetParam() == ProcessingMode::FmDemodulation ? 1250.0 : 0.2;
        engine.hysteresis = GetParam() == ProcessingMode::FmDemodulation ? 50.0 : 0.01;
    }
    // Feeds the frames in chunks of `chunkFrames` (the last one shorter).
    CrossingTables Measure(const std::vector<std::int16_t>& frames, int chunkFrames) {
        session.Start();
        const std::span<const std::int16_t> all(frames);
        // Two samples make a frame, so positions and sizes here count samples.
        for (std::size_t at = 0; at < all.size(); at += 2 * chunkFrames) {
            session.ProcessBuffer(
                all.subspan(at, std::min<std::size_t>(all.size() - at, 2 * chunkFrames)));
        }
        session.Stop();
        // Copies the filled part of the tables, so a result outlives the next Measure on the same
        // engine.
        return {{engine.risingTimes.begin(), engine.risingTimes.begin() + engine.risingCount},
                {engine.fallingTimes.begin(), engine.fallingTimes.begin() + engine.fallingCount}};
    }

    // Must stay ahead of session, which is constructed from engine and settings.
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    MeasurementSession session;
};

TEST_P(MeasurementSessionTest, StartSizesTheEngineAndFindsEveryPassage) {
    const auto frames = StereoFrames(GateSignal(GetParam(), 5));
    const CrossingTables tables = Measure(frames, RunParameters::From(settings).framesPerBuffer);
    const bool fm = GetParam() == ProcessingMode::FmDemodulation;
    EXPECT_EQ(session.Run().framesPerBuffer, fm ? 4410 : 4400);
    EXPECT_EQ(engine.capacity, GetParam() == ProcessingMode::Raw ? 44100 : fm ? 500 : 5010);
    ASSERT_EQ(tables.rising.size(), 5u);
    ASSERT_EQ(tables.falling.size(), 5u);
    // The allowed error grows with the time one value spans: about four frames in raw mode, two
    // blocks of 44 frames, or a little over half an FM block of 10 ms.
    const double tolerance = GetParam() == ProcessingMode::Raw ? 1e-4 : fm ? 6e-3 : 2e-3;
    for (int k = 0; k < 5; ++k) {
        // Time stamps start after the two discarded values.
        const double entry = 0.2 + 0.3 * k - 2 * engine.samplePeriod;
        EXPECT_NEAR(tables.rising[k], entry, tolerance) << "passage " << k;
        EXPECT_NEAR(tables.falling[k] - tables.rising[k], 0.02, tolerance) << "passage " << k;
    }
}

TEST_P(MeasurementSessionTest, ResultsDoNotDependOnHowTheFramesArriveInWholeBlocks) {
    const auto frames = StereoFrames(GateSignal(GetParam(), 4));
    const int block = settings.averages * settings.decimation;
    const CrossingTables live = Measure(frames, 100 * block);
    ExpectSameTables(Measure(frames, 7 * block), live);
    ExpectSameTables(Measure(frames, 1000 * block), live);
}

TEST_P(MeasurementSessionTest, AShortLastBufferIsReducedAsFarAsItHoldsWholeBlocks) {
    const int block = settings.averages * settings.decimation;
    const auto frames = StereoFrames(std::vector<int>(100 * block + block + 10, 0));
    Measure(frames, 100 * block);
    // The second buffer holds one block and 10 frames. Raw mode keeps these 10 as values, the
    // other modes drop them; the first two values of the run are discarded in either case.
    const int values = GetParam() == ProcessingMode::Raw ? 101 * block + 10 : 101;
    EXPECT_EQ(engine.fillCount, values - 2);
}

TEST_P(MeasurementSessionTest, StartDiscardsTheEarlierRunAndStopKeepsTheData) {
    const auto frames = StereoFrames(GateSignal(GetParam(), 3));
    Measure(frames, 100 * settings.decimation);
    EXPECT_FALSE(settings.running);
    EXPECT_EQ(engine.risingCount, 3);
    session.Start();
    EXPECT_TRUE(settings.running);
    EXPECT_EQ(engine.risingCount, 0);
    EXPECT_EQ(engine.fillCount, 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, MeasurementSessionTest,
                         ::testing::Values(ProcessingMode::Raw, ProcessingMode::Average,
                                           ProcessingMode::FourierAmplitude,
                                           ProcessingMode::FmDemodulation));

TEST(MeasurementSessionSignTest, InvertingTheAmplitudeActsOnTheNextBuffer) {
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    MeasurementSession session(engine, settings);
    session.Start();
    const auto frames = StereoFrames(std::vector<int>(4400, 16384));
    session.ProcessBuffer(frames);
    settings.InvertAmplitude();
    session.ProcessBuffer(frames);
    // One value per frame less the two discarded leaves 4398 from the first buffer, so index 4397
    // is its last value and 4398 the first inverted one. 16384 / 32768 is exactly 0.5, which
    // allows an exact comparison.
    EXPECT_EQ(engine.historyValues[4397], 0.5);
    EXPECT_EQ(engine.historyValues[4398], -0.5);
}

}  // namespace
}  // namespace sonotime
