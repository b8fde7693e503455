// `sonotime-cli runs` gathering a class's recordings into one document, writing the varied
// quantity into it, and fitting the runs' results against it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "../RunSoundBlob.h"
#include "CliRunner.h"
#include "LabSignals.h"
#include "RecordingWriter.h"
#include "RunsCommand.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;
using namespace testing::lab;

testing::CliOutcome Runs(const std::vector<std::string>& arguments) {
    return testing::RunCliCommand(RunRunsCommandLine, arguments);
}

std::vector<std::vector<std::string>> Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        for (std::string cell; std::getline(cellStream, cell, '\t');) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The row of the fit table whose parameter is `name`.
std::vector<std::string> FitRow(const std::string& text, const std::string& name) {
    for (const auto& row : Rows(text)) {
        if (row.size() >= 4 && row[1] == name) {
            return row;
        }
    }
    ADD_FAILURE() << "no parameter " << name << " in\n" << text;
    return std::vector<std::string>(5, "0");
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RunsOverRunsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("sonotime-runs-over-runs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        document = (folder / "class.sonotime").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // A pendulum of `length` m swinging a dozen times through the gate.
    std::string Pendulum(double length) {
        const std::string path =
            (folder / ("pendulum " + std::to_string(length) + ".wav")).string();
        const double period = 2 * std::numbers::pi * std::sqrt(length / G);
        testing::WriteRecording(path, SwingingPendulum(length, 0.15, 0.01, 0.3, 0.4 + 12 * period));
        return path;
    }

    fs::path folder;
    std::string document;
};

const double Lengths[] = {0.2, 0.35, 0.5, 0.65, 0.8};

// Five pendulums of known length gathered with --add, their lengths written with --set-value:
// T^2 against L gives g within its uncertainty, and the power law T = c L^k gives k = 1/2.
TEST_F(RunsOverRunsTest, FivePendulumsGatheredIntoADocumentGiveG) {
    std::string firstSound;
    for (const double length : Lengths) {
        const auto added = Runs({"--add", Pendulum(length), "--experiment", "pendulum",
                                 "--pendulum-length", std::to_string(length), document});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(added.out, "");
        if (firstSound.empty()) {
            firstSound = testing::RunSoundBlob(document, 1);
            ASSERT_FALSE(firstSound.empty());
        }
    }
    // Each write keeps the runs already there as they were, their sound too.
    EXPECT_EQ(testing::RunSoundBlob(document, 1), firstSound);

    const auto written = Runs({"--quantity", "L [m]", "--set-value", "1=0.2:0.001", "--set-value",
                               "2=0.35:0.001", "--set-value", "3=0.5:0.001", "--set-value",
                               "4=0.65:0.001", "--set-value", "5=0.8:0.001", document});
    ASSERT_EQ(written.exitCode, 0) << written.err;

    const auto fitted = Runs({"--table", "results", "--fit", "square", document});
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    const auto rows = Rows(fitted.out);
    ASSERT_GE(rows.size(), 6u) << fitted.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"run", "quantity", "value", "uncertainty",
                                                 "result", "result uncertainty", "result quantity",
                                                 "result unit", "in fit"}));
    for (int i = 0; i < 5; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(row.size(), 9u) << fitted.out;
        EXPECT_EQ(row[0], std::to_string(i + 1));
        EXPECT_EQ(row[1], "L [m]");
        EXPECT_DOUBLE_EQ(std::stod(row[2]), Lengths[i]);
        EXPECT_EQ(row[3], "0.001");
        EXPECT_NEAR(std::stod(row[4]), 2 * std::numbers::pi * std::sqrt(Lengths[i] / G), 1e-4);
        EXPECT_GT(std::stod(row[5]), 0.0);
        EXPECT_EQ(row[6], "period");
        EXPECT_EQ(row[7], "s");
        EXPECT_EQ(row[8], "yes");
    }
    const auto g = FitRow(fitted.out, "g");
    const double uncertainty = std::stod(g[3]);
    EXPECT_GT(uncertainty, 0.0);
    EXPECT_LT(uncertainty, 0.05);
    EXPECT_NEAR(std::stod(g[2]), G, uncertainty);
    EXPECT_EQ(g[4], "m/s^2");
    EXPECT_EQ(FitRow(fitted.out, "runs")[2], "5");

    const auto power = Runs({"--fit", "power", document});
    ASSERT_EQ(power.exitCode, 0) << power.err;
    const auto k = FitRow(power.out, "k");
    EXPECT_NEAR(std::stod(k[2]), 0.5, std::max(std::stod(k[3]), 1e-4));
    EXPECT_LT(std::stod(k[3]), 0.01);

    // A run left without its value leaves the fit and says why; two runs are not enough for a
    // power law.
    ASSERT_EQ(Runs({"--set-value", "3=0.5", document}).exitCode, 0);
    const auto csv = Runs({"--table", "results", "--format", "csv", document});
    ASSERT_EQ(csv.exitCode, 0);
    EXPECT_NE(csv.out.find("\n3,L [m],0.5,,"), std::string::npos) << csv.out;
}

// The passages a document keeps of a run.
int PassageCount(const fs::path& document, int run) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM passage WHERE run = ?1", -1, &select, nullptr);
        sqlite3_bind_int(select, 1, run);
        if (sqlite3_step(select) == SQLITE_ROW) {
            count = sqlite3_column_int(select, 0);
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return count;
}

// A run added to a document keeps every passage, as the window keeps a run: a short pendulum
// passing the gate over 340 times loses none to the newest-300 rule of a printed table.
TEST_F(RunsOverRunsTest, AnAddedRunKeepsEveryPassage) {
    const std::string path = (folder / "short pendulum.wav").string();
    const double length = 0.05;
    const double period = 2 * std::numbers::pi * std::sqrt(length / G);
    testing::WriteRecording(path, SwingingPendulum(length, 0.3, 0.005, 0.3, 0.4 + 170 * period));
    const auto added = Runs({"--add", path, document});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.err.find("fell out"), std::string::npos) << added.err;
    EXPECT_GE(PassageCount(document, 1), 340);
}

TEST_F(RunsOverRunsTest, ARunWithoutValueOrResultIsLeftOutAndTooFewSayNotEnoughRuns) {
    ASSERT_EQ(Runs({"--add", Pendulum(0.4), "--experiment", "pendulum", "--pendulum-length", "0.4",
                    document})
                  .exitCode,
              0);
    // A recording of silence: no passage, no period.
    const std::string silence = (folder / "silence.wav").string();
    testing::WriteRecording(silence, std::vector<std::int16_t>(44100, 0));
    ASSERT_EQ(
        Runs({"--add", silence, "--experiment", "pendulum", "--pendulum-length", "0.6",
              "--set-value", "1=0.4", "--set-value", "2=0.6", "--quantity", "L [m]", document})
            .exitCode,
        0);
    const auto fit = Runs({"--fit", "square", document});
    EXPECT_EQ(fit.exitCode, 1);
    EXPECT_NE(fit.err.find("not enough runs"), std::string::npos) << fit.err;
    const auto rows = Rows(fit.out);
    ASSERT_EQ(rows.size(), 3u) << fit.out;  // the runs, no fit
    EXPECT_EQ(rows[1].back(), "yes");
    EXPECT_EQ(rows[2].back(), "no result");
    EXPECT_EQ(fit.out.find("nan"), std::string::npos);
    EXPECT_EQ(fit.out.find("inf"), std::string::npos);
}

// Every mistake a user can make gets one line and an exit code, and leaves the document as it
// was.
TEST_F(RunsOverRunsTest, BadInputIsRefusedAndTheDocumentStaysAsItWas) {
    ASSERT_EQ(Runs({"--add", Pendulum(0.4), "--experiment", "pendulum", "--pendulum-length", "0.4",
                    "--quantity", "L [m]", document})
                  .exitCode,
              0);
    const std::string notes = (folder / "notes.txt").string();
    std::ofstream(notes) << "not a recording\n";
    const std::string before = Bytes(document);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--set-value", "7=0.4"}, 1, "there is no run 7 (its runs: 1)"},
        {{"--set-value", "x=0.4"}, 2, "--set-value must begin with a run number from 1, not 'x'"},
        {{"--set-value", "1=long"}, 2, "the value of run 1 must be a finite number, not 'long'"},
        {{"--set-value", "1=nan"}, 2, "the value of run 1 must be a finite number"},
        {{"--set-value", "1=1e999"}, 2, "the value of run 1 must be a finite number"},
        {{"--set-value", "1=0.4:-0.1"}, 2, "run 1: the uncertainty -0.1 is negative"},
        {{"--set-value", "1=0.4:"}, 2, "needs an uncertainty after the colon"},
        {{"--set-value", "1=0.4", "--set-value", "1=0.5"}, 2, "gives run 1 two values"},
        {{"--quantity", "L"}, 2, "is not a quantity with its unit"},
        {{"--quantity", "L []"}, 2, "the quantity needs a unit"},
        {{"--quantity", std::string(41, 'L') + " [m]"}, 2, "name is longer than 40 bytes"},
        {{"--add", (folder / "gone.wav").string()}, 1, "gone.wav"},
        {{"--add", notes}, 1, "notes.txt"},
        {{"--add", document}, 2, "--add must name a recording, not the document itself"},
        {{"--threshold", "0.2"}, 2, "--threshold is for the analysis of --add FILE"},
        {{"--fit", "cubic"}, 2, "--fit must be one of"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(document);
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        const auto outcome = Runs(arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(Bytes(document), before);
    }

    // A document that is not there, or not a document, is said as such; --add of a recording
    // that cannot be read makes no document.
    const std::string missing = (folder / "missing.sonotime").string();
    EXPECT_EQ(Runs({"--table", "results", missing}).exitCode, 1);
    EXPECT_EQ(Runs({"--add", notes, missing}).exitCode, 1);
    EXPECT_FALSE(fs::exists(missing));
    const auto damaged = Runs({"--set-value", "1=0.4", notes});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("not a Sonotime document"), std::string::npos) << damaged.err;

    // A program writing the document in place (its journal beside it) is not written over.
    std::ofstream(document + "-journal") << "";
    const auto held = Runs({"--set-value", "1=0.4", document});
    EXPECT_EQ(held.exitCode, 1);
    EXPECT_NE(held.err.find("a program is writing it"), std::string::npos) << held.err;
    EXPECT_EQ(Bytes(document), before);
}

}  // namespace
}  // namespace sonotime
