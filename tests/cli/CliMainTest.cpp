// The program itself: exit codes and streams of the whole command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "RecordingWriter.h"

namespace {

// `out` holds whichever one stream the call asked for, never both. An `exitCode` of -1 stands for
// a process that did not exit normally, so it cannot match an expected code of 0, 1 or 2.
struct ProgramOutcome {
    int exitCode;
    std::string out;
};

// Runs a shell command line; returns its exit code and standard output.
ProgramOutcome RunShell(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) {
        out.append(chunk, got);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs the program and returns its exit code and standard output, or, with
// `readStandardError`, its standard error (everything the process writes to
// file descriptor 2, the libraries' own output included).
ProgramOutcome RunProgram(const std::string& arguments, bool readStandardError = false) {
    return RunShell(std::string(SONOTIME_CLI) + " " + arguments +
                    (readStandardError ? " 2>&1 >/dev/null" : " 2>/dev/null"));
}

TEST(CliMainTest, HelpVersionAndUnknownCommands) {
    const ProgramOutcome help = RunProgram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("analyze"), std::string::npos);
    EXPECT_NE(help.out.find("record"), std::string::npos);
    const ProgramOutcome analyzeHelp = RunProgram("analyze --help");
    EXPECT_EQ(analyzeHelp.exitCode, 0);
    EXPECT_NE(analyzeHelp.out.find("Usage: sonotime-cli analyze [OPTIONS] FILE"),
              std::string::npos);
    // Ranges and defaults come from the declaration the window uses too.
    EXPECT_NE(analyzeHelp.out.find("--flag-length M"), std::string::npos);
    EXPECT_NE(analyzeHelp.out.find("0.0001 to 10 (default 0.022)"), std::string::npos);
    const ProgramOutcome recordHelp = RunProgram("record --help");
    EXPECT_EQ(recordHelp.exitCode, 0);
    EXPECT_NE(recordHelp.out.find("--rate 11025|22050|44100"), std::string::npos);
    // calibrate measures the input when no recording is given.
    const ProgramOutcome calibrateHelp = RunProgram("calibrate --help");
    EXPECT_EQ(calibrateHelp.exitCode, 0);
    EXPECT_NE(calibrateHelp.out.find("Usage: sonotime-cli calibrate [OPTIONS] [FILE]\n"),
              std::string::npos)
        << calibrateHelp.out;

    const ProgramOutcome version = RunProgram("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("sonotime-cli ", 0), 0u);

    EXPECT_EQ(RunProgram("").exitCode, 2);
    EXPECT_EQ(RunProgram("measure x").exitCode, 2);
    EXPECT_EQ(RunProgram("analyze /nonexistent/recording.wav").exitCode, 1);
}

TEST(CliMainTest, ARecordingTaggedAsMpegWithoutMpegAudioGetsOneLineWithItsTrueReason) {
    // The process id in the folder's name keeps test processes running at the same time out of
    // each other's files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("sonotime-main-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "mpeg.wav").string();
    sonotime::testing::WriteMpegTaggedWav(path);
    for (const std::string& arguments : {"analyze " + path, "record --source " + path + " 1"}) {
        SCOPED_TRACE(arguments);
        // Reading file descriptor 2 of the real process makes the count of line breaks below cover
        // messages printed by libraries as well, which a stream passed to the command would miss.
        const ProgramOutcome outcome = RunProgram(arguments, true);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1) << outcome.out;
        EXPECT_NE(outcome.out.find(path), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("its audio data cannot be decoded"), std::string::npos)
            << outcome.out;
    }
    std::filesystem::remove_all(folder);
}

// A file-size limit stops the kept recording, not the program: the run's table is printed and
// the reason for the short sound is said.
TEST(CliMainTest, AFileSizeLimitStopsTheKeptSoundNotTheRun) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("sonotime-limit-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string kept = (folder / "kept.wav").string();
    const std::string errPath = (folder / "err.txt").string();
    const ProgramOutcome outcome =
        RunShell("sh -c 'ulimit -f 40; exec " + std::string(SONOTIME_CLI) +
                 " record --source demo --keep " + kept + " 1' 2>" + errPath);
    const std::string out = outcome.out;
    const std::string err = RunShell("cat " + errPath).out;
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(out.rfind("N\tt\tdt\tv\n", 0), 0u) << out;
    EXPECT_NE(err.find("the kept recording " + kept + " holds only the first"), std::string::npos)
        << err;
    EXPECT_NE(err.find("(File too large)"), std::string::npos) << err;
    std::filesystem::remove_all(folder);
}

}  // namespace
