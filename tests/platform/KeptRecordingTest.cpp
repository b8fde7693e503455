// `record --keep`: the live run's sound in a WAV file, written while the run goes on.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "GateRecording.h"
#include "KeptRecording.h"
#include "RecordCommand.h"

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

// Sound lost on its way in must not be closed up in the kept file: every time after the
// gap would then be early. The keeping ends at the gap and says why.
TEST_F(KeptRecordingTest, LostSoundEndsTheKeepingAtTheGap) {
    const std::string path = PathOf("gap.wav");
    KeptRecording kept;
    ASSERT_TRUE(kept.Create(path, 44100)) << kept.Error();
    const std::vector<std::int16_t> before(2 * 1000, 1000);
    const std::vector<std::int16_t> after(2 * 1000, -1000);
    kept.KeepFrames(before);
    kept.LoseFrames(500);
    kept.KeepFrames(after);
    kept.Finish();

    SF_INFO info;
    const auto samples = ReadSamples(path, info);
    EXPECT_EQ(info.frames, 1000);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin(), samples.end()), before);
    EXPECT_NE(kept.Warning().find("sound was lost"), std::string::npos) << kept.Warning();
}

}  // namespace
}  // namespace sonotime
