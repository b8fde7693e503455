#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "AcquisitionSettings.h"
#include "BlockProcessor.h"
#include "FrameBuilder.h"
#include "RunParameters.h"

namespace sonotime {
namespace {

// A processor started as a run with the given settings starts it.
class BlockProcessorTest : public ::testing::Test {
  protected:
    void StartRun(ProcessingMode mode, int sampleRate, int decimation, int averages = 1) {
        settings.processingMode = mode;
        settings.sampleRate = sampleRate;
        settings.decimation = decimation;
        settings.averages = averages;
        const RunParameters run = RunParameters::From(settings);
        tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
        processor.Start(mode, sampleRate);
    }
    std::vector<double> Reduce(const std::vector<int>& left, double sign = 1.0) {
        const auto frames = StereoFrames(left);
        std::vector<double> values;
        processor.ProcessBuffer(frames, sign, [&](double v) { values.push_back(v); });
        return values;
    }

    AcquisitionSettings settings;
    ReferenceTables tables;
    BlockProcessor processor{tables};
};

TEST_F(BlockProcessorTest, RawScalesEveryLeftSample) {
    StartRun(ProcessingMode::Raw, 44100, 44);
    EXPECT_EQ(Reduce({-32768, 16384, 0, 32767}),
              (std::vector<double>{-1.0, 0.5, 0.0, 32767 / 32768.0}));
    EXPECT_EQ(Reduce({-32768, 16384}, -1.0), (std::vector<double>{1.0, -0.5}));
}

TEST_F(BlockProcessorTest, AverageTakesTheMeanOfWholeBlocks) {
    StartRun(ProcessingMode::Average, 44100, 4);
    EXPECT_EQ(Reduce({100, 200, 300, 400, 0, 0, 0, 32767}),
              (std::vector<double>{0.00762939453125, 32767 / 4.0 / 32768}));
    EXPECT_EQ(Reduce({100, 200, 300, 400, 5, 5}, -1.0), (std::vector<double>{-0.00762939453125}));
}

TEST_F(BlockProcessorTest, FourierAmplitudeMeasuresTheCarrierWhateverItsPhase) {
    StartRun(ProcessingMode::FourierAmplitude, 44100, 441);  // 100 Hz carrier, L = 441
    EXPECT_EQ(tables.carrierFrequency, 100);
    for (double phase : {0.0, 0.7, 2.0, 4.5}) {
        const auto sine = Sine(441, 16384, 100, 44100, phase);
        EXPECT_NEAR(Reduce(sine)[0], 0.25, 1e-4) << "phase " << phase;
        EXPECT_NEAR(Reduce(sine, -1.0)[0], 0.75, 1e-4) << "phase " << phase;
    }
    const std::vector<int> silence(441, 0);
    EXPECT_EQ(Reduce(silence)[0], 0.0);
    EXPECT_EQ(Reduce(silence, -1.0)[0], 1.0);
    // A tone far from the carrier hardly registers.
    EXPECT_LT(Reduce(Sine(441, 16384, 1000, 44100))[0], 0.001);
}

TEST_F(BlockProcessorTest, FmDemodulationCountsRisingZeroCrossings) {
    for (double phase : {0.0, 1.0, 3.0, 5.5}) {
        StartRun(ProcessingMode::FmDemodulation, 44100, 441);
        const auto values = Reduce(Sine(441, 20000, 1000, 44100, phase));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_NEAR(values[0], 1000.0, 0.01) << "phase " << phase;
    }
    StartRun(ProcessingMode::FmDemodulation, 44100, 4);
    EXPECT_EQ(Reduce({-5, 5, 6, 7}), (std::vector<double>{0.0}));  // one crossing
    EXPECT_EQ(Reduce({-5, -5, -6, -7}), (std::vector<double>{0.0}));
    // A sample of exactly 0 is not positive: 5, 0, 7 rises at the 7, interpolated
    // onto the 0; then -1, 1 rises half-way. Two crossings 2.5 frames apart.
    StartRun(ProcessingMode::FmDemodulation, 44100, 5);
    EXPECT_EQ(Reduce({5, 0, 7, -1, 1}), (std::vector<double>{44100 / 2.5}));
}

TEST_F(BlockProcessorTest, FmDemodulationTestsFrameZeroAgainstThePreviousBuffer) {
    StartRun(ProcessingMode::FmDemodulation, 44100, 4);
    // The first buffer of a run has nothing before its frame 0, so 7 does not count.
    EXPECT_EQ(Reduce({7, -1, 1, -3}), (std::vector<double>{0.0}));
    // Next buffer: -3 then 3 rises at frame 0 (interpolated half-way before it);
    // -1, 1 rises at frame 2.
    EXPECT_EQ(Reduce({3, -1, 1, 5}), (std::vector<double>{44100 / 2.0}));
    // Within a buffer, frame 0 of a block looks at the block before.
    EXPECT_EQ(Reduce({-3, -1, -1, -2, 2, -1, 1, 1}), (std::vector<double>{0.0, 44100 / 2.0}));
    // After frames were lost, the frame before the next buffer is not the last one
    // seen: 1 after the lost frames does not count.
    processor.SkipLostFrames();
    EXPECT_EQ(Reduce({1, -1, 1, 5}), (std::vector<double>{0.0}));
}

TEST_F(BlockProcessorTest, FmDemodulationKeepsTheRateTheRunStartedWith) {
    StartRun(ProcessingMode::FmDemodulation, 22050, 441);
    settings.sampleRate = 44100;  // changed in the options during the run
    EXPECT_NEAR(Reduce(Sine(441, 20000, 1000, 22050, 0.3))[0], 1000.0, 0.1);
}

TEST_F(BlockProcessorTest, EveryModeReadsTheChosenChannelOnly) {
    // The gate's signal on one channel and a different tone on the other; two
    // buffers of two blocks, so that FM demodulation carries the chosen channel's
    // last sample over.
    const auto gate = Sine(176, 12000, 3000, 44100, 0.4);
    const auto other = Sine(176, 20000, 6000, 44100, 1.1);
    const auto interleave = [](const std::vector<int>& left, const std::vector<int>& right) {
        std::vector<std::int16_t> frames;
        for (std::size_t i = 0; i < left.size(); ++i) {
            frames.push_back(static_cast<std::int16_t>(left[i]));
            frames.push_back(static_cast<std::int16_t>(right[i]));
        }
        return frames;
    };
    const auto reduce = [&](InputChannel channel, const std::vector<std::int16_t>& frames) {
        StartRun(settings.processingMode, 44100, 44);
        processor.Start(settings.processingMode, 44100, channel);
        std::vector<double> values;
        const std::span<const std::int16_t> all(frames);
        for (const auto half : {all.first(all.size() / 2), all.last(all.size() / 2)}) {
            processor.ProcessBuffer(half, 1.0, [&](double v) { values.push_back(v); });
        }
        return values;
    };
    for (ProcessingMode mode : {ProcessingMode::Raw, ProcessingMode::Average,
                                ProcessingMode::FourierAmplitude, ProcessingMode::FmDemodulation}) {
        SCOPED_TRACE(static_cast<int>(mode));
        settings.processingMode = mode;
        const auto onLeft = reduce(InputChannel::Left, interleave(gate, other));
        EXPECT_EQ(reduce(InputChannel::Right, interleave(other, gate)), onLeft);
        EXPECT_NE(reduce(InputChannel::Right, interleave(gate, other)), onLeft);
    }
}

struct RunCase {
    ProcessingMode mode;
    int sampleRate, decimation, averages;
    int blockLength, carrierFrequency, framesPerBuffer, historyCapacity;
    double samplePeriod;
    int captureBufferCount, framesPerValue;
};

TEST(RunParametersTest, BuffersHoldWholeBlocksOfAboutATenthOfASecond) {
    const RunCase cases[] = {
        // A second of sound in rotation besides the buffer being reduced, and at
        // least three buffers even when one lasts seconds.
        {ProcessingMode::Raw, 44100, 44, 1, 44, 1002, 4400, 220500, 1 / 44100.0, 12, 1},
        {ProcessingMode::Average, 44100, 44, 1, 44, 1002, 4400, 5010, 44 / 44100.0, 12, 44},
        {ProcessingMode::FourierAmplitude, 22050, 10, 1, 10, 2205, 2200, 11025, 10 / 22050.0, 12,
         10},
        {ProcessingMode::FmDemodulation, 11025, 441, 100, 44100, 25, 44100, 1, 4.0, 3, 44100},
        {ProcessingMode::Average, 44100, 441, 3, 1323, 100, 3969, 166, 0.03, 13, 1323},
        // Five seconds at this rate do not fit an int32: the capacity saturates.
        {ProcessingMode::Raw, 500000000, 44, 1, 44, 11363636, 49999972, 2147483647, 2e-9, 12, 1},
    };
    for (const auto& c : cases) {
        AcquisitionSettings settings;
        settings.processingMode = c.mode;
        settings.sampleRate = c.sampleRate;
        settings.decimation = c.decimation;
        settings.averages = c.averages;
        const RunParameters run = RunParameters::From(settings);
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, decimation " +
                     std::to_string(c.decimation));
        EXPECT_EQ(run.blockLength, c.blockLength);
        EXPECT_EQ(run.carrierFrequency, c.carrierFrequency);
        EXPECT_EQ(run.framesPerBuffer, c.framesPerBuffer);
        EXPECT_EQ(run.historyCapacity, c.historyCapacity);
        EXPECT_DOUBLE_EQ(run.samplePeriod, c.samplePeriod);
        EXPECT_EQ(run.captureBufferCount, c.captureBufferCount);
        EXPECT_EQ(run.framesPerValue, c.framesPerValue);
    }
}

TEST(ReferenceTablesTest, HoldOneBlockOfTheIntegerCarrierFrequency) {
    ReferenceTables tables;
    tables.Build(44100, 44, 1002);
    EXPECT_EQ(tables.cosTable[0], 1.0);
    EXPECT_EQ(tables.sinTable[0], 0.0);
    const double phase = 2 * M_PI * 11 * 1002 / 44100;
    EXPECT_NEAR(tables.cosTable[11], std::cos(phase), 1e-15);
    EXPECT_NEAR(tables.sinTable[11], std::sin(phase), 1e-15);
}

}  // namespace
}  // namespace sonotime
