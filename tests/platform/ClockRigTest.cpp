// The clock calibration on a virtual sound card whose true rate is known: a pipe source of a
// private sound server, fed frames at R(1 + e) per second of the monotonic clock, captured
// through PortAudio as the sound card is. Short runs and generous bounds; the figures of long
// runs come from bench/clock_rig.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "CalibrateCommand.h"
#include "ClockCalibrationCapture.h"
#include "PacedPipeWriter.h"
#include "PortAudioDevice.h"
#include "PulseAudioServer.h"
#include "RecordCommand.h"

namespace sonotime {
namespace {

using namespace std::chrono_literals;

constexpr int Rate = 44100;

class ClockRig : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.StartWithPipeSource(Rate)) << server.Error(); }
    void TearDown() override {
        writer.Stop();
        server.Stop();
    }
    void Feed(double offsetPpm, bool pulses = false) {
        ASSERT_TRUE(writer.Start(server.PipePath(), Rate, offsetPpm, pulses)) << writer.Error();
    }
    // Captures for `seconds`; `during` runs after half of them.
    ClockCalibration Calibrate(double seconds, const std::function<void()>& during = {}) {
        PortAudioDevice device;
        ClockCalibrationCapture capture;
        const DeviceStatus status = capture.Start(device, Rate, seconds);
        EXPECT_TRUE(status.Ok()) << status.error;
        // On a loaded machine the input can take seconds to start delivering.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (capture.Log().Count() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        if (during) {
            during();
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
        return capture.Finish();
    }

    testing::PulseAudioServer server;
    testing::PacedPipeWriter writer;
};

TEST_F(ClockRig, MeasuresAVirtualCardsKnownOffset) {
    Feed(+150.0);
    const ClockCalibration fit = Calibrate(10.0);
    ASSERT_TRUE(fit.Ok()) << fit.problem;
    EXPECT_NEAR(fit.ppm, 150.0, 30.0);
    EXPECT_LT(fit.uncertaintyPpm, 50.0);
    EXPECT_GT(fit.seconds, 8.0);
}

TEST_F(ClockRig, RefusesAnInputThatLosesFramesOrStops) {
    Feed(-100.0);
    ClockCalibration fit = Calibrate(6.0, [this] { writer.Pause(0.1, true); });
    EXPECT_NE(fit.problem.find("jumped"), std::string::npos) << fit.problem;
    fit = Calibrate(6.0, [this] { writer.Pause(2.0, false); });
    EXPECT_NE(fit.problem.find("no sound for"), std::string::npos) << fit.problem;
}

// The command against the 1 PPS pulse on the input's right channel, independent of the system
// clock (which paces the virtual card here, so both agree).
TEST_F(ClockRig, CalibratesAgainstAPulsePerSecondOnTheInput) {
    Feed(-120.0, true);
    CalibrationOptions options;
    options.seconds = 8.0;  // the command line asks for a minute at least
    options.reference = *ClockReferenceChoice::Parse("pps");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_EQ(RunCalibration(options, out, err), 0);
    std::rewind(out);
    char header[200] = "";
    std::fgets(header, sizeof header, out);
    double measured = 0;
    double ppm = 0;
    double uncertainty = 0;
    ASSERT_EQ(std::fscanf(out, "44100\t%lf\t%lf\t%lf", &measured, &ppm, &uncertainty), 3);
    // Pulses on whole frames over a few seconds: a ppm or two; over ten minutes, thousandths.
    EXPECT_NEAR(ppm, -120.0, 4.0);
    EXPECT_LT(uncertainty, 4.0);
    std::fclose(out);
    std::fclose(err);
}

// A card 2 % slow, as laptops have been found to be: record says so once ten seconds are in.
TEST_F(ClockRig, RecordSaysSoOfACardFarOffItsRate) {
    Feed(-20000.0);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunRecordCommand({"11"}, out, err), 0);
    std::rewind(err);
    std::string said(4096, '\0');
    said.resize(std::fread(said.data(), 1, said.size(), err));
    // 43218 frames a second, to a few ppm after ten seconds.
    EXPECT_NE(said.find("warning: the sound card delivers 4321"), std::string::npos) << said;
    EXPECT_NE(said.find(" frames a second by the system clock, not 44100 (-2.00 %): every time is "
                        "off by as much; calibrate the clock (sonotime-cli calibrate)\n"),
              std::string::npos)
        << said;
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace sonotime
