// Results computed from recordings the tests make: a picket fence falling through
// the gate, a pendulum swinging through it, and the CSV forms read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <sstream>

#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "RecordingWriter.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

constexpr int Rate = 44100;
constexpr double G = 9.81;
// Level of a fully blocked beam, noise of the gate (both in full scale) and the
// width of the light beam, which turns each edge into a ramp.
constexpr double BlockedLevel = 0.5;
constexpr double Noise = 0.003;
constexpr double BeamWidth = 0.0005;  // m

// The fraction of the beam covered by an opaque band [from, to] of the object, the
// beam's centre at `position` (both along the object's path).
double Covered(double position, double from, double to) {
    const double low = std::max(position - BeamWidth / 2, from);
    const double high = std::min(position + BeamWidth / 2, to);
    return std::clamp((high - low) / BeamWidth, 0.0, 1.0);
}

// Samples the gate's signal for `seconds`, `covered(t)` being the blocked fraction.
template <class Coverage>
std::vector<std::int16_t> GateSignal(double seconds, Coverage covered) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, Noise);
    std::vector<std::int16_t> left(static_cast<std::size_t>(seconds * Rate));
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double level = BlockedLevel * covered(static_cast<double>(i) / Rate) + noise(random);
        left[i] = static_cast<std::int16_t>(std::lround(level * 32767));
    }
    return left;
}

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

// A bob of `radius` on a pendulum of `length` swinging with amplitude `angle`
// (radians) through the beam at its lowest point, first at `firstPassage` seconds.
std::vector<std::int16_t> SwingingPendulum(double length, double angle, double radius,
                                           double firstPassage, double seconds) {
    const double omega = std::sqrt(G / length);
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

TEST_F(LabResultsTest, SemicolonCsvReadsBackAsTheSameNumbers) {
    const std::string wav = PathOf("picket.wav");
    testing::WriteRecording(wav, FallingPicketFence(0.01, 8, 0.05, 0.1, 0.5));
    const std::vector<std::vector<std::string>> tables = {
        {"--table", "crossings"},
        {"--table", "stats", "--pendulum-length", "0.7"},
        {"--table", "picket", "--stripe-spacing", "0.01"},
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
         "not 'fit'"},
        {{"--keep", "kept.wav"}, "unknown option --keep"},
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
