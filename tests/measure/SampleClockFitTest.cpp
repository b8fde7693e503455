// The sample rate from arrival stamps: buffers of a card whose true rate is known arrive after
// their last frame by delays that vary, in bursts, never early.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ArrivalLog.h"
#include "ClockCalibrationCapture.h"
#include "FakeAudioDevice.h"
#include "SampleClockFit.h"

namespace sonotime {
namespace {

constexpr std::int32_t Rate = 44100;

struct Capture {
    double offsetPpm = 0.0;
    double seconds = 120.0;
    // After `lossAt` seconds, `lostFrames` are never delivered; after `silenceAt`, nothing
    // arrives for `silenceSeconds` (then the frames come at once); after `stepAt`, the wall
    // clock is set forward by `stepSeconds`.
    double lossAt = -1.0;
    std::int64_t lostFrames = 0;
    double silenceAt = -1.0;
    double silenceSeconds = 0.0;
    double stepAt = -1.0;
    double stepSeconds = 0.0;
    // What the device held before the first call comes at once after `burstSeconds`.
    double burstSeconds = 0.0;
};

// Buffers of 441 frames every 10 ms of the card's clock, each delayed by 0.2 ms plus an
// exponential share (mean 2 ms) plus, now and then, a burst of 50 ms in which several buffers
// are held back and come together.
std::vector<ArrivalStamp> Simulate(const Capture& capture) {
    const double trueRate = Rate * (1.0 + capture.offsetPpm * 1e-6);
    std::mt19937 random(7);
    std::exponential_distribution<double> delay(1.0 / 0.002);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    ArrivalLog log;
    log.Allocate(Rate, capture.seconds + 1.0);
    const std::int64_t start = 1'000'000'000'000;
    std::int64_t delivered = 0;
    double heldUntil = 0.0;
    double lastArrival = 0.0;
    for (std::int64_t frames = 441; frames / trueRate < capture.seconds; frames += 441) {
        const double recorded = frames / trueRate;
        if (chance(random) < 0.01) {
            heldUntil = recorded + 0.05;
        }
        double arrival = std::max(recorded + 0.0002 + delay(random), heldUntil);
        if (recorded < capture.burstSeconds) {
            arrival = capture.burstSeconds + 0.001;
        }
        if (capture.silenceAt >= 0 && recorded >= capture.silenceAt &&
            recorded < capture.silenceAt + capture.silenceSeconds) {
            arrival = capture.silenceAt + capture.silenceSeconds;
        }
        arrival = std::max(arrival, lastArrival);
        lastArrival = arrival;
        delivered = frames;
        if (capture.lossAt >= 0 && recorded >= capture.lossAt) {
            delivered -= capture.lostFrames;
        }
        ArrivalStamp stamp;
        stamp.frames = delivered;
        stamp.monotonicNanos = start + static_cast<std::int64_t>(arrival * 1e9);
        stamp.realtimeNanos = stamp.monotonicNanos + 5'000'000'000;
        if (capture.stepAt >= 0 && arrival >= capture.stepAt) {
            stamp.realtimeNanos += static_cast<std::int64_t>(capture.stepSeconds * 1e9);
        }
        log.Record(stamp);
    }
    return log.Stamps();
}

TEST(SampleClockFit, FindsTheTrueRateFromBurstyDelaysWithAnHonestUncertainty) {
    for (const double offset : {-150.0, -20.0, 0.0, 100.0, 150.0, -20000.0, 6700.0}) {
        SCOPED_TRACE(offset);
        const std::vector<ArrivalStamp> stamps = Simulate({.offsetPpm = offset, .seconds = 120});
        const ClockCalibration fit = SampleClockFit::Fit(stamps, Rate);
        ASSERT_TRUE(fit.Ok()) << fit.problem;
        EXPECT_NEAR(fit.ppm, offset, 0.5);
        EXPECT_NEAR(fit.measuredRate, Rate * (1 + offset * 1e-6), 0.5 * Rate * 1e-6);
        EXPECT_GE(fit.uncertaintyPpm, std::abs(fit.ppm - offset) / 3);
        EXPECT_LT(fit.uncertaintyPpm, 1.0);
        EXPECT_NEAR(fit.seconds, 120.0, 0.1);
    }
}

// Seconds the device held before its first call come in one burst: the capture begins after it.
TEST(SampleClockFit, LeavesOutTheBurstAtTheStart) {
    const ClockCalibration fit =
        SampleClockFit::Fit(Simulate({.offsetPpm = 120, .seconds = 60, .burstSeconds = 6.5}), Rate);
    ASSERT_TRUE(fit.Ok()) << fit.problem;
    EXPECT_NEAR(fit.ppm, 120.0, 1.0);
    EXPECT_NEAR(fit.seconds, 53.5, 0.2);
}

TEST(SampleClockFit, ALongerCaptureComesCloser) {
    const ClockCalibration shortFit =
        SampleClockFit::Fit(Simulate({.offsetPpm = 80, .seconds = 10}), Rate);
    const ClockCalibration longFit =
        SampleClockFit::Fit(Simulate({.offsetPpm = 80, .seconds = 600}), Rate);
    ASSERT_TRUE(shortFit.Ok() && longFit.Ok());
    EXPECT_LT(longFit.uncertaintyPpm, shortFit.uncertaintyPpm / 5);
    EXPECT_NEAR(longFit.ppm, 80.0, 0.1);
}

TEST(SampleClockFit, RefusesACaptureThatCannotGiveTheRate) {
    struct Case {
        const char* what;
        Capture capture;
        const char* problem;
    };
    const Case cases[] = {
        {"frames lost", {.lossAt = 60, .lostFrames = 4410}, "jumped"},
        {"input stopped", {.silenceAt = 50, .silenceSeconds = 3}, "no sound for 3.0 s"},
        {"clock set", {.stepAt = 70, .stepSeconds = 0.5}, "system clock was set"},
        {"clock set back", {.stepAt = 70, .stepSeconds = -30}, "by -30.000 s"},
        {"too short", {.seconds = 1}, "too little sound"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const ClockCalibration fit = SampleClockFit::Fit(Simulate(test.capture), Rate);
        EXPECT_FALSE(fit.Ok());
        EXPECT_NE(fit.problem.find(test.problem), std::string::npos) << fit.problem;
    }
    EXPECT_FALSE(SampleClockFit::Fit({}, Rate).Ok());
}

TEST(ArrivalLog, KeepsTheEarliestStampOfEachBinAndHowLongTheInputWasSilent) {
    ArrivalLog log;
    log.Allocate(Rate, 10.0);
    const auto stamp = [](std::int64_t frames, double at) {
        return ArrivalStamp{frames, static_cast<std::int64_t>(at * 1e9),
                            static_cast<std::int64_t>(at * 1e9)};
    };
    log.Record(stamp(100, 1.0));
    log.Record(stamp(200, 1.0040));  // the same bin of 441 frames, later for its frames
    log.Record(stamp(300, 1.0001));  // earlier for its frames: kept
    log.Record(stamp(500, 1.7));     // the next bin, after 0.6999 s
    log.Record(stamp(1000, 1.71));
    const std::vector<ArrivalStamp> kept = log.Stamps();
    ASSERT_EQ(kept.size(), 2u);  // the bin being filled is not given out
    EXPECT_EQ(kept[0].frames, 300);
    EXPECT_EQ(kept[1].frames, 500);
    EXPECT_NEAR(log.LongestSilenceNanos() / 1e9, 0.6999, 1e-6);
}

// The device's side: every delivery is stamped in the callback with the running frame count,
// and what the device reports stops the figures.
TEST(ClockCalibrationCapture, StampsEachDeliveryAndRefusesAFailedOrOverflowingInput) {
    static std::int64_t now = 0;
    now = 1'000'000'000;
    const auto clock = [] { return ArrivalStamp{0, now, now}; };
    testing::FakeAudioDevice device;
    ClockCalibrationCapture capture(clock);
    ASSERT_TRUE(capture.Start(device, Rate, 20).Ok());
    EXPECT_EQ(device.calls, (std::vector<std::string>{"OpenCapture", "StartCapture"}));
    for (int i = 0; i < 1000; ++i) {
        now += 10'000'000;
        device.Deliver(441);
    }
    ClockCalibration fit = capture.Current();
    ASSERT_TRUE(fit.Ok()) << fit.problem;
    EXPECT_NEAR(fit.ppm, 0.0, 1e-3);
    EXPECT_EQ(capture.Log().Stamps().back().frames, 999 * 441);

    device.sink->InputOverflowed();
    EXPECT_NE(capture.Current().problem.find("lost input 1 time"), std::string::npos);
    device.sink->DeviceFailed("unplugged");
    EXPECT_TRUE(capture.Stopped());
    fit = capture.Finish();
    EXPECT_EQ(fit.problem, "the input failed: unplugged");
    EXPECT_EQ(device.calls.back(), "CloseCapture");
}

}  // namespace
}  // namespace sonotime
