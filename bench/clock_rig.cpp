// The clock calibration on a virtual sound card with a known offset, for the figures of long
// runs: a private sound server's pipe source fed at R(1 + e) frames per monotonic second,
// captured through PortAudio. Prints, at each checkpoint, the measured offset, its error
// against the true one and the uncertainty the fit gives.
//   clock_rig --offset-ppm 150 --seconds 600
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ClockCalibrationCapture.h"
#include "PacedPipeWriter.h"
#include "PortAudioDevice.h"
#include "PulseAudioServer.h"
#include "SampleClockFit.h"

int main(int argc, char** argv) {
    using namespace sonotime;
    double offsetPpm = 100.0;
    double seconds = 120.0;
    int rate = 44100;
    CLI::App app("The clock calibration on a virtual sound card with a known offset.");
    app.add_option("--offset-ppm", offsetPpm, "the virtual card's true offset");
    app.add_option("--seconds", seconds, "how long to capture")->check(CLI::Range(5.0, 7200.0));
    app.add_option("--rate", rate, "nominal frames per second");
    CLI11_PARSE(app, argc, argv);

    testing::PulseAudioServer server;
    if (!server.StartWithPipeSource(rate)) {
        std::fprintf(stderr, "clock_rig: %s\n", server.Error().c_str());
        return 1;
    }
    testing::PacedPipeWriter writer;
    if (!writer.Start(server.PipePath(), rate, offsetPpm)) {
        std::fprintf(stderr, "clock_rig: %s\n", writer.Error().c_str());
        return 1;
    }
    PortAudioDevice device;
    ClockCalibrationCapture capture;
    if (const DeviceStatus status = capture.Start(device, rate, seconds); !status.Ok()) {
        std::fprintf(stderr, "clock_rig: %s\n", status.error.c_str());
        return 1;
    }
    std::printf("true offset %+.1f ppm\nseconds\tmeasured ppm\terror ppm\tuncertainty ppm\n",
                offsetPpm);
    std::vector<double> checkpoints = {10, 30, 60, 120, 300, 600, 1200, 3600};
    std::erase_if(checkpoints, [&](double at) { return at >= seconds; });
    checkpoints.push_back(seconds);
    for (const double at : checkpoints) {
        while (capture.ElapsedSeconds() < at) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const ClockCalibration now = capture.Current();
        if (now.Ok()) {
            std::printf("%.0f\t%+.3f\t%+.3f\t%.3f\n", at, now.ppm, now.ppm - offsetPpm,
                        now.uncertaintyPpm);
        } else {
            std::printf("%.0f\t%s\n", at, now.problem.c_str());
        }
        std::fflush(stdout);
    }
    capture.Stop();
    writer.Stop();
    server.Stop();
    return 0;
}
