// `--picture FILE.pdf --report`: the display, then the run's header and every row of its table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
// GCC 12 warns of an uninitialised std::function inside std::regex at -O1 (a known false
// alarm of its own headers); the regex is only read here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <sstream>

#include "../CommandOutput.h"
#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "RecordingWriter.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

using testing::CommandOutput;

class ReportCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        // 151 passages of 500 frames, 2000 frames apart: more rows than two pages hold.
        std::vector<std::int16_t> left(2000 * 151, 0);
        for (int entry = 1000; entry + 500 < static_cast<int>(left.size()); entry += 2000) {
            std::fill(left.begin() + entry, left.begin() + entry + 500, std::int16_t{16384});
        }
        testing::WriteRecording(PathOf("gate.wav"), left);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    CliOutcome Analyze(std::vector<std::string> arguments) {
        arguments.push_back(PathOf("gate.wav"));
        return testing::RunCliCommand(RunAnalyzeCommand, arguments);
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-report-" + std::to_string(getpid()));
};

TEST_F(ReportCommandTest, TheReportHoldsEveryRowOfTheTable) {
    const CliOutcome table = Analyze({"--format", "csv"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const CliOutcome report = Analyze({"--picture", PathOf("report.pdf"), "--report", "--display",
                                       "crossing", "--flag-length", "0.02"});
    ASSERT_EQ(report.exitCode, 0) << report.err;

    const std::string pdf = PathOf("report.pdf");
    const std::string pages = CommandOutput("pdfinfo '" + pdf + "' | grep Pages");
    EXPECT_NE(pages.find(" 4\n"), std::string::npos) << pages;  // the display and three pages
    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("gate.wav"), std::string::npos);
    EXPECT_NE(text.find("flag length (m): 0.02"), std::string::npos) << text;
    EXPECT_NE(text.find("rate (Hz): 44100"), std::string::npos);

    // Every row's number and entry time, as the CSV table gives them, is on a page.
    std::istringstream rows(table.out);
    std::string line;
    std::getline(rows, line);  // the column names
    int count = 0;
    while (std::getline(rows, line)) {
        const std::string number = line.substr(0, line.find(','));
        const std::string time =
            line.substr(number.size() + 1, line.find(',', number.size() + 1) - number.size() - 1);
        EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + number + " +" + time + "\\b")))
            << line;
        ++count;
    }
    EXPECT_EQ(count, 151);
}

// With the results of an experiment the report names it, prints its results and ends with the
// results plot on a page of its own.
TEST_F(ReportCommandTest, AnExperimentsReportEndsWithItsResultsPlot) {
    const CliOutcome report =
        Analyze({"--picture", PathOf("picket.pdf"), "--report", "--display", "crossing",
                 "--experiment", "picket", "--stripe-spacing", "0.02", "--table", "results"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const std::string pdf = PathOf("picket.pdf");
    const std::string pages = CommandOutput("pdfinfo '" + pdf + "' | grep Pages");
    const std::string last = std::to_string(std::stoi(pages.substr(pages.find_last_of(' '))));
    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("experiment: picket"), std::string::npos);
    EXPECT_NE(text.find("Results (Picket fence)"), std::string::npos);
    const std::string lastPage =
        CommandOutput("pdftotext -layout -f " + last + " -l " + last + " '" + pdf + "' -");
    EXPECT_NE(lastPage.find("results plot (Picket fence)"), std::string::npos) << lastPage;
    EXPECT_NE(lastPage.find("a = "), std::string::npos) << lastPage;
}

TEST_F(ReportCommandTest, TheReportNeedsAPdf) {
    const CliOutcome png = Analyze({"--picture", PathOf("report.png"), "--report"});
    EXPECT_EQ(png.exitCode, 2);
    EXPECT_NE(png.err.find("--report needs a --picture ending in .pdf"), std::string::npos)
        << png.err;
    const CliOutcome alone = Analyze({"--report"});
    EXPECT_EQ(alone.exitCode, 2);
}

}  // namespace
}  // namespace sonotime
