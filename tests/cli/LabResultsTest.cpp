// Results computed from recordings the tests make: a picket fence falling through
// the gate, a pendulum swinging through it, and the CSV forms read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>

#include "../RunSoundBlob.h"
#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "DocumentFile.h"
#include "LabSignals.h"
#include "RecordingWriter.h"
#include "RunCrossingUncertainty.h"
#include "RunExport.h"
#include "RunsCommand.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

using namespace testing::lab;

// A card with `stripes` opaque stripes, `spacing` apart (each half of it wide),
// dropped from rest at `release` seconds with its first stripe `drop` metres above
// the beam.
std::vector<std::int16_t> FallingPicketFence(double spacing, int stripes, double drop,
                                             double release, double seconds) {
    return GateSignal(seconds, [=](double t) {
        const double fallen = t < release ? 0.0 : G * (t - release) * (t - release) / 2;
        const double position = fallen - drop;  // the beam's place on the card
        double covered = 0.0;
        for (int k = 0; k < stripes; ++k) {
            covered += Covered(position, k * spacing, k * spacing + spacing / 2);
        }
        return covered;
    });
}

// A wheel with `spokes` spokes (each a tenth of the gap between two wide) turning through the
// beam `radius` from its axle from rest at `release` seconds with angular acceleration `alpha`.
std::vector<std::int16_t> TurningPulley(int spokes, double radius, double alpha, double release,
                                        double seconds) {
    const double pitch = 2 * std::numbers::pi * radius / spokes;  // rim distance spoke to spoke
    return GateSignal(seconds, [=](double t) {
        const double turned = t < release ? 0.0 : alpha * (t - release) * (t - release) / 2;
        // The beam's place along the rim, measured from just before the first spoke.
        const double position = turned * radius - pitch / 2;
        const double within = position - pitch * std::floor(position / pitch);
        return Covered(within, 0.0, pitch / 10) + Covered(within - pitch, 0.0, pitch / 10);
    });
}

// A flag of `flag` metres passing at `speeds[k]` m/s, one passage a second from 0.5 s on.
std::vector<std::int16_t> FlagPassages(double flag, const std::vector<double>& speeds) {
    return GateSignal(static_cast<double>(speeds.size()) + 0.5, [=](double t) {
        const std::size_t k = static_cast<std::size_t>(std::max(t - 0.0, 0.0));
        if (k >= speeds.size()) {
            return 0.0;
        }
        const double position = speeds[k] * (t - (static_cast<double>(k) + 0.5));
        return Covered(position, 0.0, flag);
    });
}

// The same with the swing's own `period`, which a finite amplitude makes longer than the small
// swing's.
std::vector<std::int16_t> SwingingPendulumWithPeriod(double length, double angle, double period,
                                                     double radius, double firstPassage,
                                                     double seconds) {
    const double omega = 2 * std::numbers::pi / period;
    return GateSignal(seconds, [=](double t) {
        const double arc = length * angle * std::sin(omega * (t - firstPassage));
        return Covered(arc, -radius, radius);
    });
}

std::vector<std::vector<std::string>> SplitLines(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        for (std::string cell; std::getline(cellStream, cell, separator);) {
            cells.push_back(cell);
        }
        if (!line.empty() && line.back() == separator) {
            cells.emplace_back();
        }
        rows.push_back(cells);
    }
    return rows;
}

// The row whose first cell is `name`, from a tab-separated table.
std::vector<std::string> RowNamed(const std::string& text, const std::string& name) {
    for (const auto& row : SplitLines(text, '\t')) {
        if (!row.empty() && row[0].rfind(name, 0) == 0) {
            return row;
        }
    }
    ADD_FAILURE() << "no row " << name << " in\n" << text;
    return std::vector<std::string>(8);
}

double Number(const std::string& cell) {
    std::size_t used = 0;
    const double value = std::stod(cell, &used);
    EXPECT_EQ(used, cell.size()) << cell;
    return value;
}

// Half a unit in the last decimal a fixed-point cell shows: the rounding its writer made. A cell
// with an exponent or without a decimal point counts as exact.
double RoundingOf(const std::string& cell) {
    const std::size_t point = cell.find('.');
    if (point == std::string::npos || cell.find_first_of("eE") != std::string::npos) {
        return 0.0;
    }
    return 0.5 * std::pow(10.0, -static_cast<double>(cell.size() - point - 1));
}

bool IsNumber(const std::string& cell) {
    char* end = nullptr;
    std::strtod(cell.c_str(), &end);
    return !cell.empty() && *end == '\0';
}

// Reads CSV as RFC 4180 defines it: quoted fields may hold the separator, quotes
// (doubled) and line breaks.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    bool cellStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
            cellStarted = true;
        } else if (c == separator) {
            rows.back().push_back(cell);
            cell.clear();
            cellStarted = true;
        } else if (c == '\n') {
            if (cellStarted || !cell.empty()) {
                rows.back().push_back(cell);
            }
            cell.clear();
            cellStarted = false;
            rows.emplace_back();
        } else if (c != '\r') {
            cell.push_back(c);
            cellStarted = true;
        }
    }
    if (rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

bool HoldsNaNOrInfinity(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

class LabResultsTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    std::string Analyze(std::vector<std::string> arguments) {
        const CliOutcome outcome = testing::RunCliCommand(RunAnalyzeCommand, arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_FALSE(HoldsNaNOrInfinity(outcome.out)) << outcome.out;
        return outcome.out;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-lab-" + std::to_string(getpid()));
};

TEST_F(LabResultsTest, AFallingPicketFenceGivesG) {
    const std::string wav = PathOf("picket.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 20, 0.05, 0.2, 0.6));
    const std::string text = Analyze({"--table", "picket", "--stripe-spacing", "0.01", wav});
    const auto rows = SplitLines(text, '\t');
    // Twenty stripes: nineteen pairs, an empty line, the title and two results.
    ASSERT_EQ(rows.size(), 1u + 19 + 1 + 1 + 2) << text;
    const auto acceleration = RowNamed(text, "a");
    ASSERT_EQ(acceleration.size(), 4u) << text;
    const double a = Number(acceleration[2]);
    const double error = Number(acceleration[3]);
    EXPECT_NEAR(a, G, 0.005 * G) << text;
    EXPECT_GT(error, 0.0);
    EXPECT_LE(std::abs(a - G), 3 * error) << text;
}

TEST_F(LabResultsTest, APendulumOfKnownLengthGivesG) {
    const double length = 0.5;
    const double period = 2 * std::numbers::pi * std::sqrt(length / G);
    const std::string wav = PathOf("pendulum.wav");
    testing::WriteRecording(wav, SwingingPendulum(length, 0.17, 0.01, 0.3, 0.3 + 10.2 * period));
    for (const bool pendulumMode : {true, false}) {
        SCOPED_TRACE(pendulumMode ? "every other passage" : "every passage");
        std::vector<std::string> arguments = {"--table", "stats", "--pendulum-length", "0.5", wav};
        if (pendulumMode) {
            arguments.insert(arguments.begin(), "--pendulum");
        }
        const std::string text = Analyze(arguments);
        const auto periods = RowNamed(text, pendulumMode ? "period" : "interval");
        EXPECT_EQ(periods[2], pendulumMode ? "10" : "20");
        EXPECT_NEAR(Number(periods[3]), pendulumMode ? period : period / 2, 1e-4);
        const auto g = RowNamed(text, "g (small angle, T = ");
        EXPECT_EQ(g[0], pendulumMode ? "g (small angle, T = mean period)"
                                     : "g (small angle, T = 2 x mean interval)");
        EXPECT_NEAR(Number(g[3]), G, 0.001 * G) << text;
        EXPECT_GE(Number(g[5]), 0.0);
        EXPECT_EQ(g[4], " ");  // a single value has no spread
    }
}

// A calibrated card is as sure of its clock as its calibration: the results' clock part is that
// uncertainty, and without one it stays the uncalibrated card's 100 ppm, byte for byte.
TEST_F(LabResultsTest, TheClockPartOfTheResultsIsTheCalibrationsUncertainty) {
    const double length = 0.5;
    const double period = 2 * std::numbers::pi * std::sqrt(length / G);
    const std::string wav = PathOf("pendulum.wav");
    testing::WriteRecording(wav, SwingingPendulum(length, 0.17, 0.01, 0.3, 0.3 + 6.2 * period));
    const auto results = [&](std::vector<std::string> clock) {
        std::vector<std::string> arguments = {
            "--pendulum", "--experiment", "pendulum", "--pendulum-length",
            "0.5",        "--table",      "results"};
        arguments.insert(arguments.end(), clock.begin(), clock.end());
        arguments.push_back(wav);
        return Analyze(arguments);
    };
    const std::string uncalibrated = results({});
    EXPECT_EQ(results({"--clock-ppm-uncertainty", "100"}), uncalibrated);
    constexpr int ClockColumn = 10;
    const struct {
        std::vector<std::string> clock;
        double relative;
    } cases[] = {
        {{}, 100e-6},
        {{"--clock-ppm-uncertainty", "0.5"}, 0.5e-6},  // a zero correction known to 0.5 ppm
        {{"--clock-ppm", "-12", "--clock-ppm-uncertainty", "2.5"}, 2.5e-6},
        {{"--clock-ppm-uncertainty", "0"}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.clock));
        const std::string text = results(c.clock);
        const auto t = RowNamed(text, "period");
        const auto g = RowNamed(text, "g");
        ASSERT_EQ(t.size(), 12u) << text;
        // g goes with 1 / T^2: twice the relative part.
        EXPECT_NEAR(Number(t[ClockColumn]), c.relative * Number(t[2]), 1e-3 * c.relative);
        EXPECT_NEAR(Number(g[ClockColumn]), 2 * c.relative * Number(g[2]), 1e-2 * c.relative);
    }
}

TEST_F(LabResultsTest, SemicolonCsvReadsBackAsTheSameNumbers) {
    const std::string wav = PathOf("picket.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 8, 0.05, 0.1, 0.5));
    const std::vector<std::vector<std::string>> tables = {
        {"--table", "crossings"},
        {"--table", "stats", "--pendulum-length", "0.7"},
        {"--table", "picket", "--stripe-spacing", "0.01"},
        {"--experiment", "picket", "--stripe-spacing", "0.01"},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table[1]);
        auto arguments = table;
        arguments.push_back(wav);
        const auto tsv = SplitLines(Analyze(arguments), '\t');
        arguments.insert(arguments.begin(), {"--format", "csv-semicolon"});
        const auto semicolon = ParseCsv(Analyze(arguments), ';');
        arguments[1] = "csv";
        const auto comma = ParseCsv(Analyze(arguments), ',');
        ASSERT_EQ(semicolon.size(), tsv.size());
        ASSERT_EQ(comma.size(), tsv.size());
        int numbers = 0;
        for (std::size_t r = 1; r < tsv.size(); ++r) {
            ASSERT_EQ(semicolon[r].size(), tsv[r].size()) << r;
            ASSERT_EQ(comma[r].size(), tsv[r].size()) << r;
            for (std::size_t c = 0; c < tsv[r].size(); ++c) {
                const std::string& cell = tsv[r][c];
                if (cell == " ") {  // an empty cell
                    EXPECT_EQ(semicolon[r][c], "");
                    EXPECT_EQ(comma[r][c], "");
                } else if (IsNumber(cell)) {
                    std::string fromSemicolon = semicolon[r][c];
                    std::replace(fromSemicolon.begin(), fromSemicolon.end(), ',', '.');
                    // The CSV forms keep more decimals in their times than tsv.
                    EXPECT_EQ(Number(fromSemicolon), Number(comma[r][c]));
                    EXPECT_NEAR(Number(comma[r][c]), Number(cell), RoundingOf(cell) * 1.000001)
                        << cell << " " << comma[r][c];
                    ++numbers;
                } else {
                    EXPECT_EQ(semicolon[r][c], cell);
                    EXPECT_EQ(comma[r][c], cell);
                }
            }
        }
        EXPECT_GT(numbers, 5);
    }
}

TEST_F(LabResultsTest, OptionsThatDoNotFitTogetherAreUsageErrors) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--table", "picket"}, "--table picket needs --stripe-spacing"},
        {{"--table", "stats", "--stripe-spacing", "0.01"}, "--stripe-spacing needs --table picket"},
        {{"--pendulum-length", "1"}, "--pendulum-length needs --table stats"},
        {{"--table", "picket", "--stripe-spacing", "0"},
         "--stripe-spacing must be a number of metres greater than 0, not '0'"},
        {{"--table", "stats", "--pendulum-length=-1"},
         "--pendulum-length must be a number of metres greater than 0, not '-1'"},
        {{"--format", "xls"}, "--format must be one of tsv, csv, csv-semicolon, not 'xls'"},
        {{"--table", "fit"},
         "--table must be one of crossings, history, capture, mean, stats, picket, gates, "
         "results, not 'fit'"},
        {{"--keep", "kept.wav"}, "unknown option --keep"},
        // The experiments' options.
        {{"--experiment", "sledge"},
         "--experiment must be one of gate, pendulum, picket, pulley, two-gates, not 'sledge'"},
        {{"--experiment", "pendulum"}, "--experiment pendulum needs --pendulum-length"},
        {{"--experiment", "pendulum", "--pendulum-length", "1000"},
         "the pendulum length must be more than 0 m and at most 100 m, not 1000"},
        {{"--experiment", "pulley", "--spokes", "0", "--pulley-radius", "0.02"},
         "--spokes must be an integer from 1 to 360, not '0'"},
        {{"--experiment", "pulley", "--pulley-radius", "0.02"},
         "--experiment pulley needs --spokes and --pulley-radius"},
        {{"--experiment", "pulley", "--spokes", "8", "--pulley-radius=-1"},
         "--pulley-radius must be a number of metres greater than 0"},
        {{"--experiment", "picket", "--stripe-spacing", "0.01", "--stripe-spacing-uncertainty=-1"},
         "--stripe-spacing-uncertainty must be a number of metres from 0"},
        {{"--experiment", "gate", "--pendulum-length-uncertainty", "0.01"},
         "--pendulum-length-uncertainty needs --pendulum-length"},
        {{"--experiment", "gate", "--amplitude", "5"}, "--amplitude needs --experiment pendulum"},
        {{"--exclude", "3"}, "--exclude needs --table results"},
        {{"--experiment", "gate", "--exclude", "3,x"},
         "--exclude must be passage numbers from 0 separated by commas, not '3,x'"},
        {{"--experiment", "pendulum", "--pendulum-length", "1", "--gates", "2", "--gate-distance",
          "0.5"},
         "--experiment pendulum needs one gate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto arguments = c.arguments;
        arguments.push_back(PathOf("never-read.wav"));
        const CliOutcome outcome = testing::RunCliCommand(RunAnalyzeCommand, arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
}  // namespace sonotime

namespace sonotime {
namespace {

// The row of a results table (tab-separated) for `quantity`: value, uncertainty, N and the
// budget's parts.
struct ResultRow {
    std::vector<std::string> cells;
    double Value() const { return Number(cells.at(2)); }
    double Uncertainty() const { return Number(cells.at(3)); }
    int Count() const { return std::stoi(cells.at(4)); }
    double Deviation() const { return Number(cells.at(5)); }
    double Statistical() const { return Number(cells.at(8)); }
    double Crossings() const { return Number(cells.at(11)); }
};

ResultRow ResultNamed(const std::string& text, const std::string& quantity) {
    for (const auto& row : SplitLines(text, '\t')) {
        if (!row.empty() && row[0] == quantity) {
            return {row};
        }
    }
    ADD_FAILURE() << "no result " << quantity << " in\n" << text;
    return {std::vector<std::string>(12, "0")};
}

TEST_F(LabResultsTest, EachExperimentGivesItsTruthWithinItsUncertainty) {
    const double length = 0.5;
    const double amplitude = 0.17;  // radians
    const double period = 2 * std::numbers::pi * std::sqrt(length / G);
    // A real swing of this amplitude takes longer than a small one: T = T0 / AGM(1, cos(a/2)).
    double agmA = 1.0;
    double agmB = std::cos(amplitude / 2);
    for (int i = 0; i < 8; ++i) {
        const double mean = (agmA + agmB) / 2;
        agmB = std::sqrt(agmA * agmB);
        agmA = mean;
    }
    const double swing = period / agmA;
    // A flag's dark time at a threshold of a fifth of the blocked level is its length plus
    // three fifths of the beam's width, travelled at its speed.
    const double flag = 0.022;
    const double darkTime = (flag + 0.6 * BeamWidth) / 1.2;
    const double alpha = 40.0;
    const double radius = 0.025;
    const std::string degrees = std::to_string(amplitude * 180 / std::numbers::pi);
    struct Case {
        const char* name;
        std::vector<std::int16_t> signal;
        std::vector<std::string> arguments;
        const char* quantity;
        double truth;
        // How the scatter is read: from the standard error, from the deviation of a mean of
        // successive intervals, or not at all for a result derived from another.
        enum { Statistical, MeanOfIntervals, Derived } scatter = Statistical;
    };
    const Case cases[] = {
        {"picket fence",
         FallingPicketFence(0.01, 20, 0.05, 0.2, 0.6),
         {"--experiment", "picket", "--stripe-spacing", "0.01"},
         "a",
         G},
        // The simulated swing is a sine with the finite amplitude's longer period.
        {"pendulum",
         SwingingPendulumWithPeriod(length, amplitude, swing, 0.01, 0.3, 20.4 * swing),
         {"--experiment", "pendulum", "--pendulum-length", "0.5", "--amplitude", degrees},
         "period",
         swing,
         Case::MeanOfIntervals},
        {"pendulum's g",
         SwingingPendulumWithPeriod(length, amplitude, swing, 0.01, 0.3, 20.4 * swing),
         {"--experiment", "pendulum", "--pendulum-length", "0.5", "--amplitude", degrees},
         "g",
         G,
         Case::Derived},
        {"pulley",
         TurningPulley(12, radius, alpha, 0.2, 1.2),
         {"--experiment", "pulley", "--spokes", "12", "--pulley-radius", "0.025"},
         "alpha",
         alpha},
        {"pulley's a",
         TurningPulley(12, radius, alpha, 0.2, 1.2),
         {"--experiment", "pulley", "--spokes", "12", "--pulley-radius", "0.025"},
         "a",
         alpha * radius},
        {"gate",
         FlagPassages(flag, std::vector<double>(8, 1.2)),
         {"--experiment", "gate", "--flag-length", "0.022"},
         "dark time",
         darkTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = PathOf("experiment.wav");
        testing::WriteRecording(wav, c.signal);
        auto arguments = c.arguments;
        arguments.push_back(wav);
        const std::string text = Analyze(arguments);
        const ResultRow row = ResultNamed(text, c.quantity);
        EXPECT_GE(row.Count(), 5) << text;
        EXPECT_GT(row.Uncertainty(), 0.0) << text;
        EXPECT_LE(std::abs(row.Value() - c.truth), 3 * row.Uncertainty()) << text;
        // The crossings' own uncertainty, from the signal's noise and its edges' slopes,
        // explains the scatter the noise causes: neither far below nor far above it. Successive
        // intervals share a crossing, so a mean of them has the noise of its first and last
        // crossing alone (the deviation over N), and the scatter about a fitted line
        // overstates a little what the crossings give.
        if (c.scatter != Case::Derived) {
            const double scatter = c.scatter == Case::MeanOfIntervals
                                       ? row.Deviation() / row.Count()
                                       : row.Statistical();
            EXPECT_GT(row.Crossings(), scatter / 4) << text;
            EXPECT_LT(row.Crossings(), scatter * 3) << text;
        }
        EXPECT_LT(row.Uncertainty(), 0.01 * std::abs(c.truth)) << text;
    }
    // Without the amplitude the pendulum's g comes out low by the swing's share.
    const std::string wav = PathOf("swing.wav");
    testing::WriteRecording(
        wav, SwingingPendulumWithPeriod(length, amplitude, swing, 0.01, 0.3, 10.4 * swing));
    const ResultRow small =
        ResultNamed(Analyze({"--experiment", "pendulum", "--pendulum-length", "0.5", wav}), "g");
    EXPECT_NEAR(small.Value(), G * agmA * agmA, 3 * small.Uncertainty());
    EXPECT_GT(G - small.Value(), 3 * small.Uncertainty());
}

TEST_F(LabResultsTest, LeftOutPassagesLeaveTheResults) {
    // Passage 3 is a bumped flag, twice as slow as the others.
    const std::string wav = PathOf("bumped.wav");
    testing::WriteRecording(wav, FlagPassages(0.022, {1.0, 1.0, 1.0, 0.5, 1.0, 1.0}));
    const auto speedWith = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--experiment", "gate"});
        arguments.push_back(wav);
        return ResultNamed(Analyze(arguments), "speed");
    };
    const ResultRow all = speedWith({});
    const ResultRow without = speedWith({"--exclude", "3"});
    EXPECT_EQ(all.Count(), 6);
    EXPECT_EQ(without.Count(), 5);
    EXPECT_LT(all.Value(), 0.95);
    EXPECT_NEAR(without.Value(), 0.022 / (0.022 + 0.6 * BeamWidth), 3 * without.Uncertainty());
    // Intervals that touch a left-out passage are left out with it.
    const std::string text = Analyze({"--experiment", "gate", "--exclude", "3,0", wav});
    EXPECT_EQ(ResultNamed(text, "interval").Count(), 2);
    EXPECT_EQ(ResultNamed(text, "dark time").Count(), 4);
    // Every passage left out: no results, only the titles.
    const auto rows =
        SplitLines(Analyze({"--experiment", "gate", "--exclude", "0,1,2,3,4,5", wav}), '\t');
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), "quantity");
    // Numbers of passages the run does not have change nothing.
    EXPECT_EQ(speedWith({"--exclude", "40"}).cells, all.cells);
}

// A document's run exported to a file holds the results `analyze --run` prints for it: the same
// quantities, values and N with the passages it leaves out, each of them marked in its table.
// The export has no sound to read, so its uncertainties lack the crossing times' own part.
TEST_F(LabResultsTest, AnExportedRunHoldsTheResultsAnalyzePrintsForIt) {
    const std::string wav = PathOf("picket.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 20, 0.05, 0.2, 0.6));
    const std::string document = PathOf("lesson.sonotime");
    const CliOutcome added = testing::RunCliCommand(
        RunRunsCommandLine, {"--add", wav, "--experiment", "picket", "--stripe-spacing", "0.01",
                             "--exclude", "3,7", document});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::string printed = Analyze({"--run", "1", "--table", "results", document});

    const DocumentFile::Opened opened = DocumentFile::Open(document);
    ASSERT_EQ(opened.error, "");
    const std::filesystem::path file = folder / "run 1.tsv";
    ASSERT_EQ(ExportRuns(file, opened.runs, ExportFormat::Tsv), "");
    std::ifstream in(file);
    const std::string exported{std::istreambuf_iterator<char>(in), {}};
    const auto rows = SplitLines(exported, '\t');
    ASSERT_GE(rows.size(), 22u) << exported;
    EXPECT_EQ(rows[0].back(), "left out");
    EXPECT_EQ(rows[4].back(), "yes");
    EXPECT_EQ(rows[8].back(), "yes");
    EXPECT_EQ(rows[5].back(), " ");

    for (const char* quantity : {"a", "v0"}) {
        SCOPED_TRACE(quantity);
        const ResultRow cli = ResultNamed(printed, quantity);
        const ResultRow file = ResultNamed(exported, quantity);
        EXPECT_EQ(file.cells[1], cli.cells[1]);
        EXPECT_EQ(file.cells[2], cli.cells[2]);
        EXPECT_EQ(file.Count(), cli.Count());
        EXPECT_EQ(file.Statistical(), cli.Statistical());
        EXPECT_LE(file.Uncertainty(), cli.Uncertainty());
        EXPECT_GE(file.Uncertainty(), cli.Statistical());
    }
    EXPECT_NEAR(ResultNamed(exported, "a").Value(), G,
                3 * ResultNamed(exported, "a").Uncertainty());
}

// Each run of a document gives one answer wherever it is shown: the results over runs and an
// exported run with its crossing times' uncertainty hold what `analyze --run` prints for it,
// that part of the uncertainty included. A run whose sound is damaged keeps its results without
// that part, and the others stay whole.
TEST_F(LabResultsTest, EachRunGivesTheUncertaintyAnalyzeGivesIt) {
    const std::string document = PathOf("two fences.sonotime");
    const std::vector<std::vector<std::int16_t>> fences = {
        FallingPicketFence(0.01, 20, 0.05, 0.2, 0.6), FallingPicketFence(0.01, 14, 0.08, 0.1, 0.5)};
    for (std::size_t i = 0; i < fences.size(); ++i) {
        const std::string wav = PathOf("fence " + std::to_string(i) + ".wav");
        testing::WriteRecording(wav, fences[i]);
        const CliOutcome added = testing::RunCliCommand(
            RunRunsCommandLine,
            {"--add", wav, "--experiment", "picket", "--stripe-spacing", "0.01", document});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    const auto overRuns = [&] {
        return testing::RunCliCommand(RunRunsCommandLine, {"--table", "results", document});
    };
    std::vector<ResultRow> analysed;
    const CliOutcome whole = overRuns();
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    const auto rows = SplitLines(whole.out, '\t');
    ASSERT_EQ(rows.size(), 3u) << whole.out;
    for (int run : {1, 2}) {
        SCOPED_TRACE(run);
        analysed.push_back(ResultNamed(
            Analyze({"--run", std::to_string(run), "--table", "results", document}), "a"));
        EXPECT_GT(analysed.back().Crossings(), 0.0);
        EXPECT_EQ(rows[run].at(4), analysed.back().cells[2]);
        EXPECT_EQ(rows[run].at(5), analysed.back().cells[3]);
    }

    const std::filesystem::path sound = folder / "sound";
    std::filesystem::create_directories(sound);
    DocumentFile::Opened opened = DocumentFile::Open(document, sound);
    ASSERT_EQ(opened.error, "");
    std::string failure;
    opened.runs[0].crossingUncertainty = CrossingUncertaintyOfRun(opened.runs[0], failure);
    ASSERT_TRUE(opened.runs[0].crossingUncertainty) << failure;
    const std::filesystem::path file = folder / "run 1.tsv";
    ASSERT_EQ(ExportRuns(file, std::span(opened.runs).first(1), ExportFormat::Tsv), "");
    std::ifstream in(file);
    const std::string exported{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(ResultNamed(exported, "a").cells[3], analysed[0].cells[3]);
    // Analysed again with another threshold, the run's tables are no longer the ones its
    // crossing uncertainty was read for: it no longer counts.
    opened.runs[0].settings.threshold *= 1.5;
    EXPECT_EQ(opened.runs[0].CrossingUncertaintyA(), nullptr);

    ASSERT_TRUE(testing::DamageRunSound(document, 2));
    const CliOutcome damaged = overRuns();
    ASSERT_EQ(damaged.exitCode, 0) << damaged.err;
    EXPECT_NE(damaged.err.find("(run 2): its sound is damaged"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("leave out the crossing times' own uncertainty"), std::string::npos);
    const auto left = SplitLines(damaged.out, '\t');
    ASSERT_EQ(left.size(), 3u) << damaged.out;
    EXPECT_EQ(left[1].at(5), analysed[0].cells[3]);
    EXPECT_EQ(left[2].at(4), analysed[1].cells[2]);
    EXPECT_LT(std::stod(left[2].at(5)), analysed[1].Uncertainty());
}

TEST_F(LabResultsTest, TooFewPassagesSayNotEnoughPassages) {
    const std::string wav = PathOf("short.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 3, 0.05, 0.1, 0.4));
    const std::string text = Analyze({"--experiment", "picket", "--stripe-spacing", "0.01", wav});
    // Three stripes give two velocities; a line through them has no scatter to tell.
    const ResultRow a = ResultNamed(text, "a");
    EXPECT_EQ(a.cells.at(2), "not enough passages");
    EXPECT_EQ(a.cells.at(4), "2");
}

}  // namespace
}  // namespace sonotime

namespace sonotime {
namespace {

TEST_F(LabResultsTest, TheResultsPlotIsDrawnForAnExperimentWithOne) {
    const std::string wav = PathOf("picket.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 12, 0.05, 0.2, 0.6));
    const std::string picture = PathOf("results.svg");
    const CliOutcome drawn = testing::RunCliCommand(
        RunAnalyzeCommand, {"--experiment", "picket", "--stripe-spacing", "0.01", "--exclude", "4",
                            "--picture", picture, "--display", "results", wav});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    std::ifstream file(picture);
    const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The axes' names and units, and the chief result with its label.
    for (const char* text : {"t [s]", "v [m/s]", "a = 9.8", "(N = 9)"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // A gate has no results plot: the picture says so rather than staying blank in silence.
    const CliOutcome gate = testing::RunCliCommand(
        RunAnalyzeCommand,
        {"--experiment", "gate", "--picture", picture, "--display", "results", wav});
    EXPECT_EQ(gate.exitCode, 0);
    EXPECT_NE(gate.err.find("have no points to plot"), std::string::npos) << gate.err;
}

}  // namespace
}  // namespace sonotime
