// `record --keep`: the live run's sound in a WAV file, written while the run goes on.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "CrossingSnapshot.h"
#include "CrossingTables.h"
#include "DocumentFile.h"
#include "FakeAudioDevice.h"
#include "GateRecording.h"
#include "KeptRecording.h"
#include "LiveMeasurement.h"
#include "MeasurementOptions.h"
#include "RecordCommand.h"
#include "ReducedSound.h"
#include "ResultOutput.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

// Twenty whole buffers of 4400 frames: a live run reduces (and keeps) only whole
// buffers, so the whole recording goes through.
constexpr int GateFrames = 20 * 4400;

std::vector<short> ReadSamples(const std::string& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

class KeptRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(testing::WriteGateRecording(source, GateFrames), "");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-keep-" + std::to_string(getpid()));
    std::string source = PathOf("gate.wav");
};

TEST_F(KeptRecordingTest, AnalysingTheKeptRecordingGivesTheLiveTables) {
    // The file's name chooses its format; either holds every frame unchanged.
    const struct {
        const char* name;
        int format;
    } formats[] = {{"kept.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                   {"kept.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string kept = PathOf(f.name);
        const CliOutcome live = testing::RunCliCommand(
            RunRecordCommand, {"--pendulum", "--source", source, "--keep", kept, "5"});
        ASSERT_EQ(live.exitCode, 0) << live.err;
        EXPECT_EQ(live.err, "");

        // The frames as captured: 16-bit stereo at the run's rate, every one of them.
        SF_INFO keptInfo;
        SF_INFO sourceInfo;
        const auto keptSamples = ReadSamples(kept, keptInfo);
        EXPECT_EQ(keptInfo.format, f.format);
        EXPECT_EQ(keptInfo.samplerate, 44100);
        EXPECT_EQ(keptInfo.channels, 2);
        EXPECT_EQ(keptSamples, ReadSamples(source, sourceInfo));

        const CliOutcome offline = testing::RunCliCommand(RunAnalyzeCommand, {"--pendulum", kept});
        EXPECT_EQ(offline.out, live.out);
        // With other settings the kept recording answers as the original would.
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--threshold", "0.3", "--table", "stats"},
              {"--mode", "average", "--table", "history", "--format", "csv"}}) {
            auto onKept = options;
            onKept.push_back(kept);
            auto onSource = options;
            onSource.push_back(source);
            EXPECT_EQ(testing::RunCliCommand(RunAnalyzeCommand, onKept).out,
                      testing::RunCliCommand(RunAnalyzeCommand, onSource).out);
        }
    }
}

TEST_F(KeptRecordingTest, AFileThatCannotBeCreatedStopsTheCommandBeforeItMeasures) {
    std::filesystem::create_directories(PathOf("folder.wav"));
    const struct {
        std::string keep;
        const char* reason;
    } cases[] = {
        {PathOf("missing/kept.wav"), "No such file or directory"},
        {PathOf("folder.wav"), "is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const auto start = std::chrono::steady_clock::now();
        // Thirty seconds of the simulated gate, were it to run.
        const CliOutcome outcome =
            testing::RunCliCommand(RunRecordCommand, {"--source", "demo", "--keep", c.keep, "30"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "sonotime-cli: cannot create the kept recording " + c.keep + ": " +
                                   c.reason + "\n");
        EXPECT_EQ(outcome.out, "");
    }

    // Keeping over the recording being replayed would destroy it.
    const CliOutcome same =
        testing::RunCliCommand(RunRecordCommand, {"--source", source, "--keep", source, "1"});
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_NE(same.err.find("--keep must not name the recording given with --source"),
              std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(source), 44u + 4u * GateFrames);

    // A name whose format the keeping cannot write is refused before anything is measured.
    const CliOutcome unknown = testing::RunCliCommand(
        RunRecordCommand, {"--source", "demo", "--keep", PathOf("kept.mp3"), "30"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--keep must name a .wav or .flac file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(PathOf("kept.mp3")));
}

TEST_F(KeptRecordingTest, AFailedWriteEndsTheKeepingButNotTheMeasurement) {
    const CliOutcome reference =
        testing::RunCliCommand(RunRecordCommand, {"--source", source, "5"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;

    // The program runs with files limited to 100 KiB (200 blocks of 512 bytes in
    // dash), as on a disk that fills up; writing past the limit then fails with
    // "File too large" instead of ending the program.
    const std::string kept = PathOf("kept.wav");
    const std::string errors = PathOf("errors.txt");
    const std::string command = "trap '' XFSZ; ulimit -f 200; exec " + std::string(SONOTIME_CLI) +
                                " record --source '" + source + "' --keep '" + kept + "' 5 2>'" +
                                errors + "'";
    std::FILE* pipe = popen(("sh -c \"" + command + "\"").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) {
        out.append(chunk, got);
    }
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, reference.out);
    std::ifstream errorFile(errors);
    const std::string err((std::istreambuf_iterator<char>(errorFile)), {});
    EXPECT_EQ(
        err.rfind("sonotime-cli: warning: the kept recording " + kept + " holds only the first ",
                  0),
        0u)
        << err;
    EXPECT_NE(err.find(" s of the run: writing it failed (File too large)\n"), std::string::npos)
        << err;

    // What was written is a valid WAV file: the first frames of the run.
    SF_INFO keptInfo;
    SF_INFO sourceInfo;
    const auto keptSamples = ReadSamples(kept, keptInfo);
    const auto sourceSamples = ReadSamples(source, sourceInfo);
    EXPECT_GT(keptInfo.frames, 0);
    EXPECT_LE(keptInfo.frames * 4, 200 * 512);
    ASSERT_LE(keptSamples.size(), sourceSamples.size());
    EXPECT_TRUE(std::equal(keptSamples.begin(), keptSamples.end(), sourceSamples.begin()));
}

// Sound lost on its way in must not be closed up in a kept file that stands alone: every time
// after the gap would then be early. That keeping ends at the gap and says why; a keeping whose
// gaps travel beside the file notes the gap and goes on.
TEST_F(KeptRecordingTest, LostSoundEndsTheKeepingAtTheGapOrIsNotedAsOne) {
    const std::vector<std::int16_t> before(2 * 1000, 1000);
    const std::vector<std::int16_t> after(2 * 1000, -1000);
    for (const auto gaps : {KeptRecording::Gaps::EndTheKeeping, KeptRecording::Gaps::Noted}) {
        const bool noted = gaps == KeptRecording::Gaps::Noted;
        SCOPED_TRACE(noted ? "noted" : "ends the keeping");
        const std::string path = PathOf("gap.wav");
        KeptRecording kept;
        ASSERT_TRUE(kept.Create(path, 44100, 10.0, gaps)) << kept.Error();
        kept.KeepFrames(before);
        kept.LoseFrames(500);
        kept.LoseFrames(300);  // two losses before one buffer are one gap
        kept.KeepFrames(after);
        kept.LoseFrames(100);
        kept.KeepFrames(before);
        kept.Finish();

        SF_INFO info;
        const auto samples = ReadSamples(path, info);
        if (noted) {
            EXPECT_EQ(info.frames, 3000);
            EXPECT_EQ(kept.Warning(), "");
            EXPECT_EQ(kept.NotedGaps(), (std::vector<SoundGap>{{1000, 800}, {2000, 100}}));
        } else {
            EXPECT_EQ(info.frames, 1000);
            EXPECT_EQ(std::vector<std::int16_t>(samples.begin(), samples.end()), before);
            EXPECT_NE(kept.Warning().find("sound was lost"), std::string::npos) << kept.Warning();
            EXPECT_EQ(kept.NotedGaps(), std::vector<SoundGap>{});
        }
    }
}

// A gate seen at 44100 Hz: every 0.4 s from 0.1 s on the beam is blocked for 0.25 s, with
// edges of 40 frames.
std::vector<std::int16_t> GateSignal(std::int64_t firstFrame, int frames) {
    std::vector<std::int16_t> data(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(firstFrame + i) / 44100.0;
        const double phase = std::fmod(t - 0.1 + 0.4, 0.4);
        const double edge = 40 / 44100.0;
        const double blocked = std::clamp(std::min(phase, 0.25 - phase) / edge + 0.5, 0.0, 1.0);
        data[2 * i] = static_cast<std::int16_t>(std::lround((0.02 + 0.33 * blocked) * 32768));
        data[2 * i + 1] = static_cast<std::int16_t>(i % 7);
    }
    return data;
}

template <class Predicate>
bool WaitFor(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::uint8_t> TableBytes(const CrossingSnapshot& snapshot) {
    std::vector<std::uint8_t> bytes;
    for (const auto* column :
         {&snapshot.entryTimes, &snapshot.intervals, &snapshot.exitTimes, &snapshot.speeds}) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(column->data());
        bytes.insert(bytes.end(), first, first + column->size() * sizeof(double));
    }
    return bytes;
}

// A live run that lost sound keeps its sound with the gap noted; analysed again from that sound
// and its gap (re-analysis in the window, the session an analysis runs, analyze DOCUMENT --run),
// it gives the live run's tables to the last bit: the passage that entered in the gap missing,
// the exit lost in it empty, every time after it true.
TEST_F(KeptRecordingTest, ARunThatLostSoundAnalysedAgainGivesTheLiveTables) {
    for (const ProcessingMode mode : {ProcessingMode::Raw, ProcessingMode::Average}) {
        SCOPED_TRACE(ProcessingModeName(mode));
        MeasurementEngine engine(1000);
        AcquisitionSettings settings;
        settings.processingMode = mode;
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        engine.distance = 0.022;
        testing::FakeAudioDevice device;
        LiveMeasurement live(engine, settings);
        const std::string path = PathOf("run.wav");
        KeptRecording kept;
        ASSERT_TRUE(kept.Create(path, 44100, 10.0, KeptRecording::Gaps::Noted)) << kept.Error();
        live.SetFrameSink(&kept);
        ASSERT_TRUE(live.StartMeasurement(device, {}).Ok());

        const int frames = device.framesPerBuffer;
        std::int64_t sent = 0;
        const auto send = [&](std::int64_t count) {
            for (const std::int64_t end = sent + count; sent < end; sent += 441) {
                device.sink->DeliverFrames(GateSignal(sent, 441));
            }
        };
        send(44100);
        ASSERT_TRUE(WaitFor([&] { return live.FramesReduced() == 44100 / frames * frames; }));
        {
            // The capture thread stops in the next buffer's reduction; what its buffers cannot
            // hold of these two seconds is lost.
            const auto lock = engine.Lock();
            send(2 * 44100);
        }
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(WaitFor(
                [&] { return sent - live.FramesReduced() - live.LostFrames() < 2 * frames; }));
            send(frames);
        }
        ASSERT_TRUE(WaitFor([&] { return sent - live.FramesCovered() < frames; }));
        live.StopMeasurement();
        live.SetFrameSink(nullptr);
        kept.Finish();
        ASSERT_EQ(live.Loss().gaps, 1);
        const std::vector<SoundGap> gaps = kept.NotedGaps();
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_EQ(gaps[0].lostFrames, live.LostFrames());
        EXPECT_EQ(gaps[0].frame % frames, 0) << "a gap comes before a whole buffer";
        EXPECT_EQ(kept.FramesWritten() + live.LostFrames(), live.FramesCovered());
        const CrossingSnapshot liveTables = CrossingSnapshot::Of(engine);
        ASSERT_EQ(liveTables.rows, 11) << "13 passages entered, 2 of them in the gap";
        EXPECT_TRUE(std::any_of(liveTables.exitTimes.begin(),
                                liveTables.exitTimes.begin() + liveTables.endedRows,
                                [](double exit) { return std::isnan(exit); }));

        // The window's re-analysis: reduced once, detected over the values with the gap.
        const RunSettings runSettings = RunSettings::From(settings, engine);
        {
            SoundFileReader reader;
            ASSERT_TRUE(reader.Open(path));
            ReducedSound reanalysis;
            ASSERT_EQ(reanalysis.Reduce(runSettings, ReducedSound::FramesOf(reader), {},
                                        reader.Frames(), gaps),
                      ReducedSound::Outcome::Done);
            MeasurementEngine again(1000);
            reanalysis.Detect(runSettings, again);
            EXPECT_EQ(TableBytes(CrossingSnapshot::Of(again)), TableBytes(liveTables));
        }
        // Without its gap the same sound gives every time after it early.
        {
            SoundFileReader reader;
            ASSERT_TRUE(reader.Open(path));
            ReducedSound reanalysis;
            ASSERT_EQ(reanalysis.Reduce(runSettings, ReducedSound::FramesOf(reader)),
                      ReducedSound::Outcome::Done);
            MeasurementEngine closed(1000);
            reanalysis.Detect(runSettings, closed);
            EXPECT_NE(TableBytes(CrossingSnapshot::Of(closed)), TableBytes(liveTables));
        }

        // The document keeps the gap, and analyze DOCUMENT --run gives the live table.
        sonotime::Run run;
        run.number = 1;
        run.settings = runSettings;
        run.lengthFrames = live.FramesCovered();
        run.sound.file = path;
        run.sound.gaps = gaps;
        run.tables = CrossingTables::From(liveTables);
        const std::string document = PathOf("lesson.sonotime");
        ASSERT_EQ(DocumentFile::Save(document, std::span<const sonotime::Run>(&run, 1)), "");
        std::FILE* expected = std::tmpfile();
        std::FILE* ignored = std::tmpfile();
        MeasurementOptions options;
        options.mode = mode;
        ASSERT_EQ(PrintResults(engine, options, expected, ignored), 0);
        std::fclose(ignored);
        const CliOutcome analysed =
            testing::RunCliCommand(RunAnalyzeCommand, {document, "--run", "1"});
        EXPECT_EQ(analysed.exitCode, 0) << analysed.err;
        EXPECT_EQ(analysed.out, testing::ReadAndClose(expected));
    }
}

}  // namespace
}  // namespace sonotime
