// The program itself: exit codes and streams of the whole command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProgramOutcome {
    int exitCode;
    std::string out;
};

ProgramOutcome RunProgram(const std::string& arguments) {
    const std::string command = std::string(SONOTIME_CLI) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) {
        out.append(chunk, got);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CliMainTest, HelpVersionAndUnknownCommands) {
    const ProgramOutcome help = RunProgram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: sonotime-cli analyze [options] FILE"), std::string::npos);
    EXPECT_NE(help.out.find("--flag-length M"), std::string::npos);
    EXPECT_EQ(RunProgram("analyze --help").exitCode, 0);

    const ProgramOutcome version = RunProgram("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("sonotime-cli ", 0), 0u);

    EXPECT_EQ(RunProgram("").exitCode, 2);
    EXPECT_EQ(RunProgram("measure x").exitCode, 2);
    EXPECT_EQ(RunProgram("analyze /nonexistent/recording.wav").exitCode, 1);
}

}  // namespace
