/*
 * Runs LiveMeasurement against a fake device and checks what reaches the engine, how the output
 * and input are opened and released, and why a run ends. The test thread delivers frames, while a
 * capture thread reduces the full buffers into the engine, so results are awaited by polling
 * counters and engine data is read under its lock. Holding that same lock stalls the capture
 * thread on purpose, which is how the overrun and gap tests lose sound in a repeatable way.
 */
#include "LiveMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "FakeAudioDevice.h"
#include "GatePassages.h"

namespace sonotime {
namespace {

using namespace std::chrono_literals;
using testing::FakeAudioDevice;

// Polls every millisecond and tests the condition before the deadline, so a condition that already
// holds succeeds at once. The steady clock keeps the timeout unaffected by changes to the system
// time.
template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class LiveMeasurementTest : public ::testing::Test {
  protected:
    // A `frameLimit` of 0 lets the run go on until it is stopped or fails. The repaint callback
    // may run on the capture thread, hence the atomic counter.
    DeviceStatus Start(std::int64_t frameLimit = 0) {
        return live.StartMeasurement(device, {[this] { ++repaints; }, nullptr}, frameLimit);
    }
    int Fill() {
        const auto lock = engine.Lock();
        return engine.fillCount;
    }

    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    FakeAudioDevice device;
    std::atomic<int> repaints{0};
    // Declared last so that it is destroyed first, while the engine, settings, device and counter
    // it refers to still exist.
    LiveMeasurement live{engine, settings};
};

TEST_F(LiveMeasurementTest, ACaptureThatCannotBeOpenedOrStartedIsReportedAndLeavesTheSystemIdle) {
    for (const bool failAtOpen : {true, false}) {
        SCOPED_TRACE(failAtOpen ? "open" : "start");
        // A new device for each pass, so `calls` holds one attempt only. It dies at the end of the
        // pass while `live` goes on, so a failed start must leave nothing running on it.
        FakeAudioDevice failing;
        (failAtOpen ? failing.openCaptureError : failing.startCaptureError) =
            "cannot open fake input: Device unavailable";
        const DeviceStatus status = live.StartMeasurement(failing, {});
        EXPECT_EQ(status.error, "cannot open fake input: Device unavailable");
        EXPECT_FALSE(settings.running);
        EXPECT_FALSE(live.IsRunning());
        EXPECT_EQ(failing.calls.back(), "CloseCarrier") << "the output is released again";
        live.StopMeasurement();  // harmless when idle
    }
}

TEST_F(LiveMeasurementTest, AnOutputThatCannotBeOpenedIsOnlyAWarning) {
    device.openCarrierError = "cannot open the default sound output: no such device";
    // The mode that would play the carrier, so the missing PlayCarrier below results from the
    // failed open and not from the mode.
    settings.processingMode = ProcessingMode::FourierAmplitude;
    ASSERT_TRUE(Start().Ok());
    EXPECT_EQ(live.Warning(), device.openCarrierError);
    EXPECT_TRUE(settings.running);
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "PlayCarrier"), 0);

    device.Deliver(device.framesPerBuffer);
    EXPECT_TRUE(WaitFor([&] { return live.FramesReduced() == device.framesPerBuffer; }));
    live.StopMeasurement();
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "CloseCarrier"), 0);
}

TEST_F(LiveMeasurementTest, OpensTheOutputInEveryModeAndPlaysTheCarrierOnlyForFourier) {
    for (const ProcessingMode mode :
         {ProcessingMode::Raw, ProcessingMode::Average, ProcessingMode::FourierAmplitude,
          ProcessingMode::FmDemodulation}) {
        SCOPED_TRACE(static_cast<int>(mode));
        FakeAudioDevice modeDevice;
        settings.processingMode = mode;
        ASSERT_TRUE(live.StartMeasurement(modeDevice, {}).Ok());
        live.StopMeasurement();
        const bool fourier = mode == ProcessingMode::FourierAmplitude;
        // The whole call list is compared, so order matters: the output is opened before the
        // input, the carrier plays before capture starts, and the output is closed last.
        std::vector<std::string> expected = {"OpenCarrier", "OpenCapture"};
        if (fourier) {
            expected.push_back("PlayCarrier");
        }
        expected.insert(expected.end(),
                        {"StartCapture", "StopCapture", "CloseCapture", "CloseCarrier"});
        EXPECT_EQ(modeDevice.calls, expected);
    }
}

TEST_F(LiveMeasurementTest, CarrierIsTruncatedCosineInAntiphaseRestartingEveryBlock) {
    settings.processingMode = ProcessingMode::FourierAmplitude;
    settings.sampleRate = 22050;
    settings.decimation = 10;  // blockLength 10, 2200 frames a buffer
    ASSERT_TRUE(Start().Ok());
    const auto& carrier = device.carrier;
    ASSERT_EQ(carrier.size(), 2u * 2200);
    EXPECT_EQ(carrier[0], 32000);
    EXPECT_EQ(carrier[1], -32000);
    for (std::size_t i = 0; i < 2200; ++i) {
        // The index restarts every 10 frames, and 2200 frames hold exactly 220 blocks. Truncation
        // goes toward zero: a product of -9888.54 gives -9888, where rounding would give -9889.
        const double exact = 32000 * live.Session().Tables().cosTable[i % 10];
        ASSERT_EQ(carrier[2 * i], static_cast<int>(std::trunc(exact))) << i;
        ASSERT_EQ(carrier[2 * i + 1], -carrier[2 * i]) << i;
    }
}

TEST_F(LiveMeasurementTest, FullBuffersAreReducedInOrderAndPartlyFilledOnesDroppedAtStop) {
    ASSERT_TRUE(Start().Ok());
    const int frames = device.framesPerBuffer;
    ASSERT_EQ(frames, 4400);
    device.Deliver(frames, 0);               // A
    // Starts at 4400 where A ended, so each left sample equals its frame number in the run and a
    // swapped or repeated buffer would show in the history.
    device.Deliver(frames, frames);          // B
    device.Deliver(frames / 2, 2 * frames);  // half of A
    ASSERT_TRUE(WaitFor([&] { return repaints == 2; }));
    live.StopMeasurement();

    // The half buffer adds nothing: 8800 frames are reduced, not 11000.
    EXPECT_EQ(live.FramesReduced(), 2 * frames);
    EXPECT_EQ(repaints, 2 + live.Session().Run().captureBufferCount)
        << "each returned buffer asks for a repaint, Open and Close do not";
    const auto lock = engine.Lock();
    // The engine skips the first two values of a run.
    ASSERT_EQ(engine.fillCount, 2 * frames - 2);
    for (int i = 0; i < engine.fillCount; ++i) {
        // Frame 2 is the first one kept, so history index 0 holds 2 / 32768 and the last index,
        // 8797, holds 8799 / 32768.
        ASSERT_DOUBLE_EQ(engine.historyValues[i], (i + 2) / 32768.0) << i;
    }
}

TEST_F(LiveMeasurementTest, MessagesOtherThanDataChangeNothing) {
    ASSERT_TRUE(Start().Ok());
    for (const CaptureMessage message : {CaptureMessage::Open, CaptureMessage::Close}) {
        // The size is that of a full buffer, 4 bytes per stereo frame, so only the message kind
        // can keep it from being reduced.
        live.CaptureCallback({message, 0, 4 * device.framesPerBuffer});
    }
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(live.FramesReduced(), 0);
}

// An overrun and a loss are counted apart: the overrun when the last free buffer has been filled,
// the loss only when further frames find no buffer to go to.
TEST_F(LiveMeasurementTest, AReductionThatOutlastsABufferIsCountedAsOverrun) {
    ASSERT_TRUE(Start().Ok());
    const int frames = device.framesPerBuffer;
    const int rotation = live.Session().Run().captureBufferCount;
    {
        // Holding the engine keeps the capture thread inside A's reduction.
        const auto lock = engine.Lock();
        for (int i = 0; i < rotation; ++i) {
            device.Deliver(frames);
        }
        EXPECT_EQ(live.Overruns(), 1) << "every buffer is full or being reduced";
        EXPECT_EQ(live.LostFrames(), 0);
        device.Deliver(frames);  // A is still being reduced: lost
        EXPECT_EQ(live.LostFrames(), frames);
    }
    // Once the lock is released, the whole rotation is still reduced; the waiting buffers were
    // late but not lost.
    ASSERT_TRUE(WaitFor([&] { return live.FramesReduced() == rotation * frames; }));
    device.Deliver(frames);
    ASSERT_TRUE(WaitFor([&] { return live.FramesReduced() == (rotation + 1) * frames; }));
    EXPECT_EQ(live.Overruns(), 1);
    // The rotation and one later buffer were reduced and one was lost, which makes rotation + 2
    // buffers of elapsed time.
    EXPECT_EQ(live.FramesCovered(), (rotation + 2) * frames) << "the lost buffer took time too";
}

// A gate seen at 44100 Hz: every 0.4 s from 0.1 s on the beam is blocked for
// 0.25 s, with edges of 40 frames.
std::vector<std::int16_t> GateSignal(int firstFrame, int frames) {
    std::vector<std::int16_t> data(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = (firstFrame + i) / 44100.0;
        // Adding a full period keeps the argument positive before the first passage: t = 0 gives
        // phase 0.3, which is past 0.25 and therefore unblocked.
        const double phase = std::fmod(t - 0.1 + 0.4, 0.4);
        const double edge = 40 / 44100.0;
        const double blocked = std::clamp(std::min(phase, 0.25 - phase) / edge + 0.5, 0.0, 1.0);
        // The level is 0.02 with the beam open and 0.35 when fully blocked, so a threshold of 0.1
        // lies between them. The right samples stay 0.
        data[2 * i] = static_cast<std::int16_t>(std::lround((0.02 + 0.33 * blocked) * 32768));
    }
    return data;
}

// Stalls the capture thread until sound is lost, then compares the recorded passages with those of
// an uninterrupted session fed the same signal. Times after the gap must agree, which they can do
// only if the lost frames still advance the clock.
TEST_F(LiveMeasurementTest, AfterACaptureThreadHeldBackTimesEqualThoseWithoutThePause) {
    {
        const auto lock = engine.Lock();
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        engine.distance = 0.022;
    }
    ASSERT_TRUE(Start().Ok());
    const int frames = device.framesPerBuffer;
    const int rotation = live.Session().Run().captureBufferCount;
    int sent = 0;
    const auto send = [&](int count) {
        // Sends whole chunks of 441 frames and may overshoot: send(4400) delivers 4410 frames.
        // `sent` therefore counts what was really delivered, and the sums below rely on it.
        for (const int end = sent + count; sent < end; sent += 441) {
            device.sink->DeliverFrames(GateSignal(sent, 441));
        }
    };
    send(44100);
    // 44100 frames fill ten buffers of 4400; the other 100 wait in the eleventh.
    ASSERT_TRUE(WaitFor([&] { return live.FramesReduced() == 44000; }));
    {
        // The capture thread stops in the next buffer's reduction; the rotation
        // holds the next second or so, the rest of these two seconds is lost.
        const auto lock = engine.Lock();
        send(2 * 44100);
    }
    // The buffer being reduced belongs to the rotation too, so everything up to this frame is kept
    // and the loss begins exactly here.
    const std::int64_t gapStart = 44000 + static_cast<std::int64_t>(rotation) * frames;
    const std::int64_t lost = live.LostFrames();
    ASSERT_EQ(lost, sent - gapStart) << "what the rotation could not hold";
    // From here on at the pace the capture thread keeps.
    for (int i = 0; i < 20; ++i) {
        // Less than two buffers may be outstanding before more is sent, so the rotation cannot
        // fill up again and add a second gap.
        ASSERT_TRUE(
            WaitFor([&] { return sent - live.FramesReduced() - live.LostFrames() < 2 * frames; }));
        send(frames);
    }
    // Integer division drops the partly filled last buffer: 88200 frames after the gap give 20
    // whole buffers, or 88000 frames.
    const std::int64_t afterGap = (sent - gapStart - lost) / frames * frames;
    ASSERT_TRUE(WaitFor([&] { return live.FramesCovered() == gapStart + lost + afterGap; }));
    EXPECT_EQ(live.LostFrames(), lost);
    live.StopMeasurement();
    EXPECT_EQ(live.Loss().gaps, 1);
    // 805 ms are 35500 frames at 44100 Hz: 132300 sent by then, less a gap start at 96800.
    EXPECT_EQ(CaptureLossText(live.Loss()),
              "Sound lost once in this run (805 ms in all); later times stay true");

    // The same signal without the pause.
    MeasurementEngine reference(1000);
    reference.threshold = 0.1;
    reference.hysteresis = 0.01;
    reference.distance = 0.022;
    AcquisitionSettings referenceSettings;
    MeasurementSession session(reference, referenceSettings);
    session.Start();
    // Runs on the test thread without a device, so nothing can be lost and no lock is needed.
    for (int first = 0; first + frames <= gapStart + lost + afterGap; first += frames) {
        session.ProcessBuffer(GateSignal(first, frames));
    }

    // Engine times count from the third frame.
    const double gapFrom = (gapStart - 2) / 44100.0;
    const double gapTo = (gapStart + lost - 2) / 44100.0;
    ASSERT_LT(gapFrom, 2.25);  // the exit of the passage entered at 2.1 s is in the gap,
    ASSERT_GT(gapTo, 2.9);     // so are the entries at 2.5 and 2.9 s
    const auto lock = engine.Lock();
    // Row in the interrupted engine's tables; `k` walks the reference. They part company once
    // passages are missing, so `row` advances only for a passage that both have.
    int row = 0;
    for (int k = 0; k < reference.risingCount; ++k) {
        const double entry = reference.risingTimes[k];
        SCOPED_TRACE(entry);
        if (entry > gapFrom && entry < gapTo) {
            continue;  // a passage entered in the gap is missing
        }
        ASSERT_LT(row, engine.risingCount);
        EXPECT_NEAR(engine.risingTimes[row], entry, 1e-9);
        // The last passage, entered at 4.9 s, is still open when the signal ends, so it has an
        // entry but no exit to compare.
        if (k < reference.fallingCount) {
            ASSERT_LT(row, engine.fallingCount);
            const double exit = reference.fallingTimes[k];
            // The passage entered at 2.1 s would end at 2.35 s, inside the gap. Its row stays,
            // with NaN for exit and speed, so entries and exits keep sharing an index.
            if (exit > gapFrom && exit < gapTo) {
                EXPECT_TRUE(std::isnan(engine.fallingTimes[row]));
                EXPECT_TRUE(std::isnan(engine.speeds[row]));
            } else {
                EXPECT_NEAR(engine.fallingTimes[row], exit, 1e-9);
                EXPECT_NEAR(engine.speeds[row], reference.speeds[k], 1e-6);
            }
        }
        ++row;
    }
    EXPECT_EQ(row, engine.risingCount);
    EXPECT_EQ(engine.fallingCount, reference.fallingCount - 2) << "no row for the two missing";
    // Entries fall at 0.1, 0.5 and so on up to 4.9 s, which makes 13; those at 2.5 and 2.9 s are
    // lost.
    EXPECT_EQ(engine.risingCount, 11) << "13 passages entered, 2 of them in the gap";
}

TEST_F(LiveMeasurementTest, ADeviceFailingDuringARunStopsItWithTheReason) {
    ASSERT_TRUE(Start().Ok());
    device.Deliver(device.framesPerBuffer);
    // Comes right after a full buffer, which must still be reduced: the count at the end of the
    // test expects that one buffer.
    device.sink->DeviceFailed("the device was unplugged");
    ASSERT_TRUE(live.WaitUntilEnded(5000ms));
    EXPECT_EQ(live.EndedBecause(), LiveMeasurement::EndReason::DeviceFailed);
    EXPECT_EQ(live.Failure(), "fake input failed: the device was unplugged");
    EXPECT_FALSE(settings.running);
    // Deliver needs a sink, so a run that ends by itself must leave the capture open until
    // StopMeasurement.
    device.Deliver(device.framesPerBuffer);  // a late buffer goes nowhere
    live.StopMeasurement();
    EXPECT_EQ(live.FramesReduced(), device.framesPerBuffer);
}

TEST_F(LiveMeasurementTest, ADeviceThatFallsSilentIsTakenAsFailed) {
    ASSERT_TRUE(Start().Ok());
    // Nothing is ever delivered, so the run has to end by its own timing. The wait is well above
    // the 2.2 s named in the failure text.
    ASSERT_TRUE(live.WaitUntilEnded(10000ms));
    EXPECT_EQ(live.EndedBecause(), LiveMeasurement::EndReason::NoSound);
    EXPECT_EQ(live.Failure(), "no sound came from fake input for 2.2 s");
    EXPECT_FALSE(settings.running);
}

TEST_F(LiveMeasurementTest, AFrameLimitEndsTheRunAfterWholeBuffers) {
    ASSERT_TRUE(Start(/*frameLimit=*/6000).Ok());
    for (int i = 0; i < 3; ++i) {
        device.Deliver(device.framesPerBuffer);
        // The result is ignored because the third buffer arrives after the limit and need not be
        // reduced. With 4400 frames a buffer, the first leaves the run below 6000 and the second
        // takes it to 8800, where it ends.
        WaitFor([&] { return repaints == i + 1; });
    }
    ASSERT_TRUE(live.WaitUntilEnded(5000ms));
    EXPECT_EQ(live.EndedBecause(), LiveMeasurement::EndReason::FrameLimit);
    EXPECT_EQ(live.Failure(), "");
    EXPECT_EQ(live.FramesReduced(), 2 * device.framesPerBuffer);
}

TEST_F(LiveMeasurementTest, ANewStartDiscardsTheDataAStopKept) {
    ASSERT_TRUE(Start().Ok());
    device.Deliver(device.framesPerBuffer);
    ASSERT_TRUE(WaitFor([&] { return repaints == 1; }));
    live.StopMeasurement();
    // Stopping keeps the data, so the 0 after the next start is the work of that start.
    EXPECT_EQ(Fill(), device.framesPerBuffer - 2);
    ASSERT_TRUE(Start().Ok());
    EXPECT_EQ(Fill(), 0);
}

TEST_F(LiveMeasurementTest, WithTwoGatesEachChannelReachesItsOwnEngine) {
    MeasurementEngine engineB{1000};
    GatePassages passages;
    live.SetSecondGate(&engineB, &passages);
    settings.twoGates = true;
    settings.channel = InputChannel::Right;  // a one-gate choice that two gates ignore
    // The second pass begins with both engines filled by the first, which is what makes the check
    // for an emptied gate B meaningful.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Start().Ok());
        EXPECT_TRUE(live.Session().TwoGates());
        {
            const auto lock = engineB.Lock();
            EXPECT_EQ(engineB.fillCount, 0) << "a start clears gate B's data too";
        }
        const int frames = device.framesPerBuffer;
        std::vector<std::int16_t> stereo(2 * static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            stereo[2 * i] = static_cast<std::int16_t>(i);
            // A different sign and slope from the left channel, so swapped or mixed channels would
            // fail. The lowest value, -3 * 4399 = -13197, fits in 16 bits.
            stereo[2 * i + 1] = static_cast<std::int16_t>(-3 * i);
        }
        device.sink->DeliverFrames(stereo);
        ASSERT_TRUE(WaitFor([&] { return live.FramesReduced() == frames; }));
        live.StopMeasurement();

        // Both locks end with the pass, before the next start has to clear the engines.
        const auto lockA = engine.Lock();
        const auto lockB = engineB.Lock();
        ASSERT_EQ(engine.fillCount, frames - 2);
        ASSERT_EQ(engineB.fillCount, frames - 2);
        for (int i = 0; i < engine.fillCount; ++i) {
            ASSERT_DOUBLE_EQ(engine.historyValues[i], (i + 2) / 32768.0) << i;
            ASSERT_DOUBLE_EQ(engineB.historyValues[i], -3 * (i + 2) / 32768.0) << i;
        }
    }
}

}  // namespace
}  // namespace sonotime
