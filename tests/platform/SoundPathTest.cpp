// The real sound path without hardware: PortAudio through ALSA's pulse plugin to a
// private PulseAudio server whose null sink's monitor is the default input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GateRecording.h"
#include "LiveMeasurement.h"
#include "MeasurementSession.h"
#include "PortAudioDevice.h"
#include "PulseAudioServer.h"
#include "SimulatedGate.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

using namespace std::chrono_literals;

constexpr int SampleRate = 44100;

struct Passage {
    double entry;
    double speed;
};

struct CommandResult {
    std::string output;
    int exitCode = -1;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) {
        result.output.append(chunk, got);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Waits until the sound server lists a capture stream: a command started in the background
// can take seconds to open the input on a loaded machine.
void WaitUntilCapturing() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (RunCommand("pactl list short source-outputs").output.empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
}

struct FinishedCommand {
    std::string output;
    std::string errors;
    int exitCode = -1;
};

// Reads a command started with popen to its end, with what it wrote to `errorsPath`.
FinishedCommand Finish(std::FILE* command, const std::string& errorsPath) {
    FinishedCommand finished;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, command)) {
        finished.output.append(chunk, got);
    }
    const int status = pclose(command);
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errorFile(errorsPath);
    finished.errors.assign(std::istreambuf_iterator<char>(errorFile),
                           std::istreambuf_iterator<char>());
    return finished;
}

void SetDetector(MeasurementEngine& engine) {
    const auto lock = engine.Lock();
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    engine.distance = SimulatedGate::FlagLength;
}

std::vector<Passage> Passages(const MeasurementEngine& engine) {
    const auto lock = engine.Lock();
    std::vector<Passage> passages;
    for (int k = 0; k < engine.fallingCount; ++k) {
        passages.push_back({engine.risingTimes[k], engine.speeds[k]});
    }
    return passages;
}

// What `analyze` does with a recording: the same buffers through the same session.
std::vector<Passage> Analyze(const std::string& path) {
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    SetDetector(engine);
    SoundFileReader reader;
    EXPECT_TRUE(reader.Open(path)) << reader.Error();
    MeasurementSession session(engine, settings);
    session.Start();
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(session.Run().framesPerBuffer));
    while (const int frames = reader.ReadFrames(buffer)) {
        session.ProcessBuffer(std::span(buffer).first(2 * static_cast<std::size_t>(frames)));
    }
    session.Stop();
    return Passages(engine);
}

class SoundPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << "The sound tests need a PulseAudio server with a null "
                                       "sink and could not start one: "
                                    << server.Error();
        folder =
            std::filesystem::temp_directory_path() / ("sonotime-sound-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        server.Stop();
        std::filesystem::remove_all(folder);
    }

    bool WaitForFrames(const LiveMeasurement& live, std::int64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (live.FramesReduced() < frames) {
            if (std::chrono::steady_clock::now() > deadline || !live.IsRunning()) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    testing::PulseAudioServer server;
    std::filesystem::path folder;
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
};

TEST_F(SoundPathTest, AGateSignalPlayedIntoTheSinkGivesTheSamePassagesAsAnalyze) {
    const std::string recording = (folder / "gate.wav").string();
    ASSERT_EQ(testing::WriteGateRecording(recording, 4 * SampleRate), "");
    const std::vector<Passage> offline = Analyze(recording);
    ASSERT_EQ(offline.size(), 5u);

    SetDetector(engine);
    PortAudioDevice device;
    LiveMeasurement live(engine, settings);
    const DeviceStatus started = live.StartMeasurement(device, {});
    ASSERT_TRUE(started.Ok()) << started.error;
    ASSERT_TRUE(WaitForFrames(live, SampleRate / 2)) << live.Failure();
    const CommandResult played = RunCommand("paplay '" + recording + "'");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    ASSERT_TRUE(WaitForFrames(live, live.FramesReduced() + SampleRate)) << live.Failure();
    live.StopMeasurement();
    EXPECT_EQ(live.Overruns(), 0);
    EXPECT_EQ(live.DeviceOverflows(), 0);

    const std::vector<Passage> captured = Passages(engine);
    ASSERT_EQ(captured.size(), offline.size());
    const double shift = captured[0].entry - offline[0].entry;
    EXPECT_GT(shift, 0.4) << "the playback started after half a second of capture";
    for (std::size_t k = 0; k < offline.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(captured[k].entry - offline[k].entry, shift, 1e-4);
        EXPECT_NEAR(captured[k].speed, offline[k].speed, 0.005 * offline[k].speed);
    }
}

TEST_F(SoundPathTest, TheCarrierPlayedInFourierModeIsReadBackFromTheMonitor) {
    settings.processingMode = ProcessingMode::FourierAmplitude;
    PortAudioDevice device;
    LiveMeasurement live(engine, settings);
    const DeviceStatus started = live.StartMeasurement(device, {});
    ASSERT_TRUE(started.Ok()) << started.error;
    EXPECT_EQ(live.Warning(), "");
    const auto recentMean = [&] {
        const auto lock = engine.Lock();
        return engine.RecentMean(200);
    };
    // 32000 / 32768 / 2: half the carrier's peak, as a fraction of full scale.
    const double expected = 32000.0 / 32768 / 2;
    ASSERT_TRUE(WaitForFrames(live, 2 * SampleRate)) << live.Failure();
    EXPECT_NEAR(recentMean(), expected, 0.005);

    settings.InvertAmplitude();
    ASSERT_TRUE(WaitForFrames(live, live.FramesReduced() + SampleRate / 2)) << live.Failure();
    EXPECT_NEAR(recentMean(), 1 - expected, 0.005);
    live.StopMeasurement();
}

TEST_F(SoundPathTest, RecordFromTheSoundCardEndsCleanly) {
    // Under the sanitizers this is the leak check of a whole run from the sound card, the sound
    // server's plugins included: it must find nothing to report.
    const CommandResult result = RunCommand(SONOTIME_CLI " record 1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.starts_with("N\tt\tdt\tv\n")) << result.output;
}

TEST_F(SoundPathTest, TwoGatesOnTheChannelsOfTheSinkArePairedByRecord) {
    // The ramp's cart through gate A on the left channel and gate B on the right, played into
    // the sink while `record --gates 2` captures its monitor: both channels come through one
    // capture stream, each to its own gate.
    const std::string recording = (folder / "ramp.wav").string();
    ASSERT_EQ(testing::WriteRampRecording(recording, 3 * SampleRate), "");
    const std::string errors = (folder / "record-errors.txt").string();
    std::FILE* record = popen((SONOTIME_CLI " record --gates 2 --gate-distance 0.5 --format csv "
                                            "8 2>" +
                               errors)
                                  .c_str(),
                              "r");
    ASSERT_NE(record, nullptr);
    WaitUntilCapturing();
    const CommandResult played = RunCommand("paplay '" + recording + "'");
    EXPECT_EQ(played.exitCode, 0) << played.output;
    const FinishedCommand finished = Finish(record, errors);
    const std::string& output = finished.output;
    ASSERT_EQ(finished.exitCode, 0) << finished.errors;

    // The same pairs as the recording analysed, a while later.
    const CommandResult offline = RunCommand(SONOTIME_CLI
                                             " analyze --gates 2 --gate-distance 0.5 "
                                             "--format csv '" +
                                             recording + "'");
    ASSERT_EQ(offline.exitCode, 0) << offline.output;
    const auto cells = [](const std::string& table) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(table);
        for (std::string line; std::getline(lines, line);) {
            rows.emplace_back();
            std::istringstream row(line);
            for (std::string cell; std::getline(row, cell, ',');) {
                rows.back().push_back(cell);
            }
        }
        return rows;
    };
    const auto live = cells(output);
    const auto expected = cells(offline.output);
    ASSERT_EQ(expected.size(), 2u) << offline.output;
    ASSERT_EQ(live.size(), expected.size()) << output;
    EXPECT_EQ(live[1][8], "A to B");
    for (const int column : {3, 4, 5, 6, 7}) {  // tAB, vA, vB, vAB, a
        SCOPED_TRACE(column);
        EXPECT_NEAR(std::stod(live[1][column]), std::stod(expected[1][column]),
                    1e-4 * std::abs(std::stod(expected[1][column])) + 1e-6);
    }
}

TEST_F(SoundPathTest, RecordWithoutASoundServerFailsWithAClearMessage) {
    const CommandResult result = RunCommand("PULSE_SERVER=unix:" + (folder / "no-server").string() +
                                            " " SONOTIME_CLI " record 1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("sonotime-cli: cannot open the default sound input"),
              std::string::npos)
        << result.output;
}

TEST_F(SoundPathTest, RecordReportsASoundServerThatGoesAwayDuringTheRun) {
    // What was measured before the failure is printed, then the reason; in Fourier
    // mode the carrier's output stream goes away too.
    for (const std::string mode : {"raw", "fourier"}) {
        SCOPED_TRACE(mode);
        if (mode != "raw") {
            ASSERT_TRUE(server.Start()) << server.Error();
        }
        const std::string errors = (folder / "record-errors.txt").string();
        std::FILE* record =
            popen((SONOTIME_CLI " record 10 --mode " + mode + " 2>" + errors).c_str(), "r");
        ASSERT_NE(record, nullptr);
        // The server goes away once the command is capturing, and after a second of
        // measured sound.
        WaitUntilCapturing();
        std::this_thread::sleep_for(1s);
        server.Stop();
        const FinishedCommand finished = Finish(record, errors);
        const std::string& output = finished.output;
        const std::string& errorText = finished.errors;
        EXPECT_EQ(finished.exitCode, 1) << errorText;
        EXPECT_TRUE(output.starts_with("N\tt\tdt\tv\n")) << output;
        // Either the stream ends with an error, or it stops delivering and the stall
        // watch ends the run: both name the input.
        EXPECT_TRUE(errorText.find("sonotime-cli: the default sound input failed") !=
                        std::string::npos ||
                    errorText.find("sonotime-cli: no sound came from the default sound input") !=
                        std::string::npos)
            << errorText;
        EXPECT_EQ(errorText.find("Expression"), std::string::npos) << errorText;
    }
}

}  // namespace
}  // namespace sonotime
