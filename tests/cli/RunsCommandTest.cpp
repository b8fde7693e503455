// `sonotime-cli runs DOCUMENT`: a document's runs listed as a table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "../RunSoundBlob.h"
#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "DocumentFile.h"
#include "RecordingWriter.h"
#include "RunsCommand.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

class RunsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Start times are printed in local time; the test's is UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        folder = fs::temp_directory_path() / ("sonotime-runs-" + std::to_string(getpid()));
        fs::create_directories(folder);
        document = folder / "lesson.sonotime";

        const std::string sound = (folder / "take.wav").string();
        testing::WriteRecording(sound, std::vector<std::int16_t>(48000, 1000));
        sonotime::Run first;
        first.number = 1;
        first.startTime = sonotime::Run::StartTime(std::chrono::milliseconds(1'797'430'925'500));
        first.lengthFrames = 44100 * 130 + 22050;
        first.soundComplete = false;
        first.settings.threshold = 0.1;
        first.settings.hysteresis = 0.01;
        first.settings.flagLength = 0.022;
        first.settings.pendulum = true;
        first.settings.clockPpm = -123.25;  // calibrated
        first.tables.entryTimes = {0.5, 1.5, 2.5};
        first.tables.intervals = {1.0, 1.0};
        first.sound.file = sound;
        sonotime::Run third = first;
        third.number = 3;
        third.startTime += std::chrono::minutes(5);
        third.lengthFrames = 44100;
        third.soundComplete = true;
        third.settings.processingMode = ProcessingMode::FourierAmplitude;
        third.settings.decimation = 40;
        third.settings.channel = InputChannel::Right;
        third.settings.averages = 2;
        third.settings.threshold = 0.25;
        third.settings.pendulum = false;
        third.settings.invert = true;
        third.settings.triggered = true;
        third.settings.clockPpm = 0.0;
        third.settings.twoGates = true;
        third.settings.gateDistance = 0.5;
        third.settings.thresholdB = 0.15;
        third.settings.hysteresisB = 0.02;
        third.tables = {};
        third.recordingName = "pendulum 0.4 m.wav";
        ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{first, third}), "");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the command in this process; returns its exit code, output in `out`.
    int List(const fs::path& path, TableFormat format, std::string& out, std::string& err) {
        // The command writes to C streams, so temporary files collect its output. ReadAndClose
        // closes them, after which they are gone and must not be used again.
        std::FILE* outFile = std::tmpfile();
        std::FILE* errFile = std::tmpfile();
        const int exitCode = RunRunsCommand(path.string(), format, outFile, errFile);
        out = testing::ReadAndClose(outFile);
        err = testing::ReadAndClose(errFile);
        return exitCode;
    }

    fs::path folder;
    fs::path document;
};

// A calibrated run's length is counted at its card's true rate: run 1's 5,755,500 frames at
// 44100 Hz - 123.25 ppm are 130.516 s, not 130.500.
TEST_F(RunsCommandTest, EveryRunIsListedWithItsSettings) {
    std::string out;
    std::string err;

    ASSERT_EQ(List(document, TableFormat::Tsv, out, err), 0) << err;

    EXPECT_EQ(
        out,
        "run\tstart\tlength (s)\trate (Hz)\tpassages\tsound\tmode\tchannel\tdecimation\taverages\t"
        "threshold\thysteresis\tflag length (m)\tinvert\tpendulum\ttriggered\tgates\t"
        "gate distance (m)\tthreshold B\thysteresis B\texperiment\tclock (ppm)\trecording\n"
        "1\t2026-12-16 14:22:05\t130.516\t44100\t3\tincomplete\traw\tleft\t44\t1\t0.1\t0.01\t"
        "0.022\tno\tyes\tno\t1\t \t \t \tgate\t-123.25\t \n"
        "3\t2026-12-16 14:27:05\t1.000\t44100\t0\tcomplete\tfourier\tright\t40\t2\t0.25\t0.01\t"
        "0.022\tyes\tno\tyes\t2\t0.5\t0.15\t0.02\tgate\t0\tpendulum 0.4 m.wav\n");
}

TEST_F(RunsCommandTest, CsvWithDecimalCommas) {
    std::string out;
    std::string err;

    ASSERT_EQ(List(document, TableFormat::CsvSemicolon, out, err), 0) << err;

    EXPECT_NE(out.find("\n1;2026-12-16 14:22:05;130,516;44100;3;incomplete;raw;left;44;1;0,1;0,01;"
                       "0,022;no;yes;no;1;;;;gate;-123,25;\n"),
              std::string::npos)
        << out;
}

TEST_F(RunsCommandTest, ADocumentThatCannotBeReadGivesOneLineAndExitCode1) {
    // SetUp wrote this file as a valid WAV, so the message has to say what kind of file it is and
    // not just that it is unreadable.
    const auto recording = folder / "take.wav";
    std::string out;
    std::string err;

    EXPECT_EQ(List(recording, TableFormat::Tsv, out, err), 1);

    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "sonotime-cli: Cannot open \"" + recording.string() +
                       "\": it is a sound recording, not a Sonotime document\n");
}

// A run whose sound is damaged locks out no other: runs marks it, analyze --run of another run
// works (and says when that run's sound is incomplete), and of the damaged one says why not.
TEST_F(RunsCommandTest, ADamagedSoundMarksItsRunAndTheOthersStillAnalyse) {
    ASSERT_TRUE(testing::DamageRunSound(document, 3));
    std::string out;
    std::string err;

    ASSERT_EQ(List(document, TableFormat::Tsv, out, err), 0) << err;
    EXPECT_NE(out.find("\n3\t2026-12-16 14:27:05\t1.000\t44100\t0\tdamaged\t"), std::string::npos)
        << out;
    EXPECT_EQ(err, "sonotime-cli: warning: " + document.string() +
                       " (run 3): its sound is not FLAC that can be decoded (Format not "
                       "recognised.); its tables are whole\n");

    const auto first = testing::RunCliCommand(RunAnalyzeCommand, {document.string(), "--run", "1"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "sonotime-cli: warning: " + document.string() +
                             " (run 1): its sound is incomplete (the keeping ended before the run "
                             "did), so passages after 1.089 s of its 130.516 s are not analysed\n");

    const auto third = testing::RunCliCommand(RunAnalyzeCommand, {document.string(), "--run", "3"});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_NE(third.err.find("(run 3): the run's sound is damaged (its sound is not FLAC"),
              std::string::npos)
        << third.err;
    EXPECT_EQ(third.out, "");
}

// The command line: the document is needed, and the table's format is chosen.
TEST_F(RunsCommandTest, TheProgramListsADocumentsRuns) {
    // Starts the built program through the shell, so this test also covers the reading of the
    // command line, which List passes by. The arguments reach the shell as they stand and are
    // split at blanks.
    const auto exitCode = [](const std::string& arguments) {
        const std::string command =
            std::string(SONOTIME_CLI) + " " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // A program ended by a signal gives -1, which equals none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(exitCode("runs " + document.string()), 0);
    EXPECT_EQ(exitCode("runs --format csv " + document.string()), 0);
    // A missing document and an unknown format are usage errors with code 2; a file that is not a
    // document is found out only on opening it and gives 1.
    EXPECT_EQ(exitCode("runs"), 2);
    EXPECT_EQ(exitCode("runs --format xls " + document.string()), 2);
    EXPECT_EQ(exitCode("runs " + (folder / "take.wav").string()), 1);
}

}  // namespace
}  // namespace sonotime
