// `sonotime-cli runs DOC --picture FILE --display runs`: the graph of results over runs with the
// law fitted, as the window draws it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../PendulumRuns.h"
#include "CliRunner.h"
#include "DocumentFile.h"
#include "RunsCommand.h"
#include "VariedQuantity.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

testing::CliOutcome Runs(const std::vector<std::string>& arguments) {
    return testing::RunCliCommand(RunRunsCommandLine, arguments);
}

class RunsGraphCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("sonotime-graph-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        document = (folder / "pendulums.sonotime").string();
        ASSERT_EQ(DocumentFile::Save(document, testing::PendulumRuns(), nullptr,
                                     VariedQuantity{"L", "m"}),
                  "");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Text(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
    std::string document;
};

TEST_F(RunsGraphCommandTest, TheGraphOfSquaredPeriodsShowsTheFitAndG) {
    const std::string picture = (folder / "graph.svg").string();
    const testing::CliOutcome drawn =
        Runs({document, "--fit", "square", "--picture", picture, "--display", "runs"});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    // The runs kept no sound: each says its results lack the crossing times' own part, and
    // nothing else is wrong.
    std::istringstream warnings(drawn.err);
    int warned = 0;
    for (std::string line; std::getline(warnings, line); ++warned) {
        EXPECT_NE(line.find("it kept no sound, so its results leave out the crossing times' own "
                            "uncertainty"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(warned, static_cast<int>(testing::PendulumRuns().size()));
    // The fit's results are printed as without the picture.
    EXPECT_NE(drawn.out.find("square\tg\t9.8"), std::string::npos) << drawn.out;
    const std::string svg = Text(picture);
    for (const char* text : {"L [m]", "period^2 [s^2]", "y^2 against x: slope = 4.0", "g = 9.8"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }

    // Without values there is nothing to draw, and the command says so.
    const std::string bare = (folder / "bare.sonotime").string();
    std::vector<sonotime::Run> runs = testing::PendulumRuns();
    for (sonotime::Run& run : runs) {
        run.variedValue.reset();
    }
    ASSERT_EQ(DocumentFile::Save(bare, runs), "");
    const testing::CliOutcome empty = Runs({bare, "--picture", picture});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_NE(empty.err.find("shows nothing"), std::string::npos) << empty.err;
}

TEST_F(RunsGraphCommandTest, ABadPictureIsRefusedBeforeTheDocumentIsTouched) {
    const std::string before = Text(document);
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--picture", "graph.txt"}, 2, "must be a file name ending in .png, .svg or .pdf"},
        {{"--picture", "graph.png", "--display", "chart"}, 2, "--display"},
        {{"--display", "runs"}, 2, "--display requires --picture"},
        {{"--set-value", "1=0.3", "--picture", (folder / "none" / "graph.png").string()},
         1,
         "Cannot write"},
    };
    for (const Case& each : cases) {
        std::vector<std::string> arguments = each.arguments;
        arguments.insert(arguments.begin(), document);
        const testing::CliOutcome outcome = Runs(arguments);
        SCOPED_TRACE(each.arguments.front());
        EXPECT_EQ(outcome.exitCode, each.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(each.message), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(Text(document), before);
}

}  // namespace
}  // namespace sonotime
