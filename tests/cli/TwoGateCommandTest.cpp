// Two gates and the gate's channel through `analyze`: recordings whose two channels differ.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "AnalyzeCommand.h"
#include "CartThroughTwoGates.h"
#include "CliRunner.h"

namespace sonotime {
namespace {

using testing::CartThroughTwoGates;
using testing::CliOutcome;

// One gate's channel: `free` of full scale, stepping over 10 frames to `blocked` for `dark`
// frames from each entry, with a little noise.
std::vector<std::int16_t> GateChannel(int frames, const std::vector<int>& entries, int dark,
                                      double free = 0.05, double blocked = 0.6, unsigned seed = 1) {
    // A fixed seed makes the hiss repeat from run to run, so two calls with equal arguments give
    // equal samples. Pass another seed where the two channels should not share their noise.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> hiss(-0.002, 0.002);
    std::vector<std::int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) {
        double cover = 0.0;
        for (int entry : entries) {
            // The ramps lie inside the dark span. For entry 5000 and dark 2203 the cover is 0 at
            // 5000, one half at 5005, 1 from 5010 to 7193, one half again at 7198 and 0 at 7203.
            // Taking the maximum over the entries merges overlapping passages instead of adding
            // them up.
            cover = std::max(
                cover,
                std::clamp(std::min((i - entry) / 10.0, (entry + dark - i) / 10.0), 0.0, 1.0));
        }
        // The sum has to stay below 1.0 to fit 16 bits: the default 0.6 with the largest hiss
        // gives 0.602 * 32768, about 19726, well under 32767.
        samples[i] = static_cast<std::int16_t>(
            std::lround((free + (blocked - free) * cover + hiss(random)) * 32768));
    }
    return samples;
}

// The length comes from `left` alone, so `right` must have at least as many samples; what it has
// beyond that is dropped.
std::vector<std::int16_t> Interleave(const std::vector<std::int16_t>& left,
                                     const std::vector<std::int16_t>& right) {
    std::vector<std::int16_t> frames;
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        frames.push_back(right[i]);
    }
    return frames;
}

// `samples` holds the channels interleaved, so its size should be a multiple of `channels`. The
// function has to return void for ASSERT_NE to compile, and a failed open ends this helper only,
// not the test that called it.
void WriteSound(const std::string& path, const std::vector<std::int16_t>& samples, int channels,
                int rate = 44100) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The count is in frames, not in single samples: 120000 stereo samples are 60000 frames.
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    // Closing completes the header and writes out what is buffered; the command reads the file
    // right after this.
    sf_close(file);
}

// The cells of a table, title line first.
std::vector<std::vector<std::string>> Cells(const std::string& text, char separator = '\t') {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        // std::getline yields no cell after a final separator: "a,b," gives two cells, not three.
        // A row whose last cell is empty therefore comes out one cell short.
        for (std::string cell; std::getline(cells, cell, separator);) {
            row.push_back(cell);
        }
        rows.push_back(row);
    }
    return rows;
}

// Each row of a gates table in short: "A>B", "B>A", or "A" / "B" for an entry alone.
std::string Layout(const std::string& table, char separator = '\t') {
    std::string layout;
    const auto rows = Cells(table, separator);
    // Row 0 is the title line, so a table without passages gives an empty string.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        if (!layout.empty()) {
            layout += " ";
        }
        // Cell 8 is the direction and cell 1 is tA. A missing tA is recognised as a single space,
        // and at() throws on a row with fewer than nine cells, so rows with an entry alone are
        // read here in the tab-separated form; the comma form is passed only where every entry is
        // paired.
        layout += row.at(8) == "A to B"   ? "A>B"
                  : row.at(8) == "B to A" ? "B>A"
                  : row.at(1) != " "      ? "A"
                                          : "B";
    }
    return layout;
}

// This is a plain substring search through the whole text, so a title or message containing one of
// these letter groups would fail it as well.
void ExpectOnlyNumbers(const std::string& text) {
    for (const char* word : {"nan", "inf", "NaN", "Inf"}) {
        EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
}

// googletest builds a new fixture for each test, so every test starts with an empty folder and
// loses its recordings at the end, whether it passed or not.
class TwoGateCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    CliOutcome Analyze(std::vector<std::string> arguments) {
        return testing::RunCliCommand(RunAnalyzeCommand, arguments);
    }

    // The process id keeps test programs that run at the same time from deleting each other's
    // recordings.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-gates-" + std::to_string(getpid()));
};

TEST_F(TwoGateCommandTest, AGateOnTheRightChannelGivesTheTableOfItsLeftCopy) {
    // Both levels lie clear of the fixed threshold 0.3 used below, and the three entries are
    // unevenly spaced, so a table from the wrong channel could not look the same.
    const auto gate = GateChannel(60000, {5000, 21011, 40333}, 2203, 0.05, 0.6, 1);
    // The other channel is flat: the automatic threshold must look at the chosen one.
    const std::vector<std::int16_t> flat(gate.size(), 1000);
    const std::string right = PathOf("right.wav");
    const std::string left = PathOf("left.wav");
    WriteSound(right, Interleave(flat, gate), 2);
    WriteSound(left, Interleave(gate, flat), 2);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--threshold", "0.3"}, {"--auto-threshold"}}) {
        // The left copy is analysed without --channel, so the comparison also pins down the left
        // channel as the default.
        std::vector<std::string> fromRight = options;
        fromRight.insert(fromRight.end(), {"--channel", "right", right});
        std::vector<std::string> fromLeft = options;
        fromLeft.push_back(left);
        const CliOutcome outcomeRight = Analyze(fromRight);
        const CliOutcome outcomeLeft = Analyze(fromLeft);
        ASSERT_EQ(outcomeRight.exitCode, 0) << outcomeRight.err;
        ASSERT_EQ(outcomeLeft.exitCode, 0) << outcomeLeft.err;
        // Four lines are the title and the three entries. Without this check two equally empty
        // tables would pass the comparison that follows.
        EXPECT_EQ(Cells(outcomeRight.out).size(), 4u) << outcomeRight.out;
        EXPECT_EQ(outcomeRight.out, outcomeLeft.out);
        EXPECT_EQ(outcomeRight.err, outcomeLeft.err);
    }
}

// Each gate's automatic threshold comes from its own channel: a gate whose channel is flat is
// named in the refusal, and the other's threshold stands.
TEST_F(TwoGateCommandTest, AGateWithoutTwoLevelsIsNamedByTheAutomaticThreshold) {
    const auto gate = GateChannel(60000, {5000, 21011, 40333}, 2203, 0.05, 0.6, 1);
    const std::vector<std::int16_t> flat(gate.size(), 1000);
    struct Case {
        bool flatLeft;
        const char* refused;
        const char* kept;  // the gate whose threshold is said, or nothing
    };
    // Left is gate A and right is gate B. With B flat, A's threshold is still reported; with A
    // flat, no threshold is reported at all, not even the one B's channel would give.
    for (const Case c : {Case{false, "gate B: --auto-threshold finds no two levels", "gate A: "},
                         Case{true, "gate A: --auto-threshold finds no two levels", nullptr}}) {
        SCOPED_TRACE(c.refused);
        const std::string path = PathOf("one-flat.wav");
        WriteSound(path, c.flatLeft ? Interleave(flat, gate) : Interleave(gate, flat), 2);
        const CliOutcome outcome =
            Analyze({"--gates", "2", "--gate-distance", "0.5", "--auto-threshold", path});
        EXPECT_NE(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.refused), std::string::npos) << outcome.err;
        // The refusal spells the option "--auto-threshold", which does not contain "automatic
        // threshold", so this search finds only a reported value.
        EXPECT_EQ(outcome.err.find("automatic threshold") != std::string::npos, c.kept != nullptr)
            << outcome.err;
        if (c.kept != nullptr) {
            EXPECT_NE(outcome.err.find(std::string(c.kept) + "automatic threshold"),
                      std::string::npos)
                << outcome.err;
        }
    }
}

TEST_F(TwoGateCommandTest, ACartThroughTwoGatesIsPairedBothWaysInEveryFormat) {
    CartThroughTwoGates track;
    // The run marked true crosses from B to A, which the middle "B>A" of the expected layout
    // confirms.
    const std::vector<CartThroughTwoGates::Run> runs = {
        {1.0, 0.6, 1.2}, {4.0, 0.9, 0.5, true}, {7.0, 0.4, 1.8}};
    const std::string path = PathOf("cart.wav");
    WriteSound(path, track.Render(runs, 10 * 44100), 2);
    const std::vector<std::string> gates = {"--gates",       "2",    "--gate-distance", "0.5",
                                            "--flag-length", "0.05", "--threshold",     "0.45",
                                            "--threshold-b", "0.35"};

    std::vector<std::string> arguments = gates;
    arguments.push_back(path);
    const CliOutcome tsv = Analyze(arguments);
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
    EXPECT_EQ(Layout(tsv.out), "A>B B>A A>B");
    // The numeric column indices used below, 3 for tAB, 6 for vAB and 7 for a, rest on this order.
    EXPECT_EQ(Cells(tsv.out)[0], (std::vector<std::string>{"N", "tA", "tB", "tAB", "vA", "vB",
                                                           "vAB", "a", "direction"}));
    // The CSV form keeps times to the microsecond.
    arguments = gates;
    arguments.insert(arguments.end(), {"--format", "csv", path});
    const CliOutcome csv = Analyze(arguments);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const auto rows = Cells(csv.out, ',');
    // The loop indexes rows[k + 1] without a check, so a wrong row count has to stop the test
    // here.
    ASSERT_EQ(rows.size(), runs.size() + 1) << csv.out;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const double truth = runs[k].TimeBetween(track.gateDistance);
        // One frame at 44100 Hz lasts about 22.7 microseconds. A tolerance of 2 microseconds
        // therefore demands crossing times found between samples, not rounded to the nearest one.
        EXPECT_NEAR(std::stod(rows[k + 1][3]), truth, 2e-6) << k;
        EXPECT_NEAR(std::stod(rows[k + 1][6]), track.gateDistance / truth, 1e-4) << k;
        EXPECT_NEAR(std::stod(rows[k + 1][7]), runs[k].acceleration, 0.01 * runs[k].acceleration)
            << k;
    }
    // Each gate's own automatic threshold finds the same passages.
    arguments = {"--gates",       "2",    "--gate-distance",  "0.5",
                 "--flag-length", "0.05", "--auto-threshold", "--format",
                 "csv",           path};
    const CliOutcome automatic = Analyze(arguments);
    EXPECT_EQ(Layout(automatic.out, ','), Layout(csv.out, ','));
    const auto automaticRows = Cells(automatic.out, ',');
    for (std::size_t k = 0; k < runs.size(); ++k) {
        EXPECT_NEAR(std::stod(automaticRows[k + 1][3]), std::stod(rows[k + 1][3]), 2e-6) << k;
    }
    // Only the leading digits are compared, so 0.3500 and 0.3587 would both match.
    EXPECT_NE(automatic.err.find("gate B: automatic threshold 0.35"), std::string::npos)
        << automatic.err;

    // The semicolon form holds the same table with decimal commas.
    arguments = gates;
    arguments.insert(arguments.end(), {"--format", "csv-semicolon", path});
    const CliOutcome semicolon = Analyze(arguments);
    ASSERT_EQ(semicolon.exitCode, 0) << semicolon.err;
    // The replacements must not feed each other: commas become semicolons in a copy, while full
    // stops are looked up in the untouched text. "1,0.5" gives "1;0,5"; changing the stops first
    // in a single string would turn it into "1;0;5". Both strings keep the same length, so one
    // index serves both.
    std::string commas = csv.out;
    std::replace(commas.begin(), commas.end(), ',', ';');
    std::string expected;
    for (std::size_t i = 0; i < csv.out.size(); ++i) {
        // A full stop between digits is a decimal mark.
        expected += csv.out[i] == '.' ? ',' : commas[i];
    }
    EXPECT_EQ(semicolon.out, expected);
    arguments = gates;
    arguments.insert(arguments.end(), {"--table", "stats", path});
    const CliOutcome stats = Analyze(arguments);
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    const auto statRows = Cells(stats.out);
    // The title and five quantities, with tAB first and a last. Column 2 holds the number of pairs
    // here, unlike in the experiment's table, where it holds the value and column 4 the number.
    ASSERT_EQ(statRows.size(), 6u);
    EXPECT_EQ(statRows[1][0], "tAB");
    EXPECT_EQ(statRows[1][2], "3");
    EXPECT_EQ(statRows[5][0], "a");
}

TEST_F(TwoGateCommandTest, PairsSurviveMoreCartsThanTheTablesHold) {
    // At 11025 Hz: an object at A alone, then 320 carts, each at A 100 frames into its
    // 1000 and at B 400 frames later. The engines keep the newest 300 passages; the
    // pairing sees all 641.
    std::vector<int> entriesA{300};
    std::vector<int> entriesB;
    for (int k = 1; k <= 320; ++k) {
        entriesA.push_back(1000 * k + 100);
        entriesB.push_back(1000 * k + 500);
    }
    // The last cart enters B at 320500 and leaves by 320620, so 322000 frames hold every passage
    // whole.
    const int frames = 1000 * 322;
    const std::string path = PathOf("carts.wav");
    WriteSound(path,
               Interleave(GateChannel(frames, entriesA, 150), GateChannel(frames, entriesB, 120)),
               2, 11025);
    const CliOutcome outcome = Analyze(
        {"--gates", "2", "--gate-distance", "0.2", "--threshold", "0.3", "--format", "csv", path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The lines are read raw because Cells would lose the empty direction cell that ends the first
    // row.
    std::istringstream lines(outcome.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    // Rows are numbered from 0, and frame 300 at 11025 Hz is about 0.027 s.
    EXPECT_EQ(line.substr(0, 4), "0,0.") << "the object alone at A comes first";
    EXPECT_EQ(line.back(), ',') << line;
    int pairs = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line.ends_with(",A to B")) << line;
        std::istringstream cells(line);
        std::string timeAB;
        // The fourth read leaves tAB in the string, after N, tA and tB have been overwritten.
        for (int column = 0; column < 4; ++column) {
            std::getline(cells, timeAB, ',');
        }
        // 400 frames are about 0.03628 s, and the tolerance is roughly a ninth of a frame. Both
        // gates ramp alike, so the threshold is reached equally late at each and the delay
        // cancels.
        EXPECT_NEAR(std::stod(timeAB), 400.0 / 11025, 1e-5) << line;
        ++pairs;
    }
    EXPECT_EQ(pairs, 320);
}

TEST_F(TwoGateCommandTest, BadInputGivesRowsAloneOrAClearErrorNeverAWrongPair) {
    const int frames = 20000;
    // Each passage joins at most one pair, with the nearest partner. In the burst at A, entries
    // 1000, 1400 and 1800 precede B at 4000, and only 1800 pairs with it; in the burst at B, only
    // 3000 pairs with A at 1000 and the later three stand alone.
    const struct {
        const char* what;
        std::vector<int> a;
        std::vector<int> b;
        double blockedB;  // gate B's blocked level; free is 0.05 at both
        const char* layout;
    } cases[] = {
        {"B always before A", {3000, 11000}, {1000, 9000}, 0.6, "B>A B>A"},
        {"A without any B", {1000, 5000, 9000}, {}, 0.6, "A A A"},
        {"B without any A", {}, {2000, 7000}, 0.6, "B B"},
        {"a burst at A", {1000, 1400, 1800}, {4000}, 0.6, "A A A>B"},
        {"a burst at B", {1000}, {3000, 3400, 3800, 4200}, 0.6, "A>B B B B"},
        {"unequal levels: B much weaker", {1000, 9000}, {3000, 11000}, 0.12, "A>B A>B"},
        {"nothing at all", {}, {}, 0.6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("bad.wav");
        WriteSound(path,
                   Interleave(GateChannel(frames, c.a, 300),
                              GateChannel(frames, c.b, 200, 0.05, c.blockedB, 2)),
                   2);
        for (const char* table : {"gates", "stats"}) {
            // Gate B's threshold is set midway between its levels: 0.325 for a blocked level of
            // 0.6, but 0.085 for 0.12, a signal that would never reach gate A's 0.3.
            const CliOutcome outcome = Analyze(
                {"--gates", "2", "--gate-distance", "0.5", "--threshold", "0.3", "--threshold-b",
                 std::to_string((0.05 + c.blockedB) / 2), "--table", table, path});
            ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
            if (std::string(table) == "gates") {
                EXPECT_EQ(Layout(outcome.out), c.layout);
            }
            // The statistics matter most here: the cases without a single pair leave nothing to
            // average, and that must not show as a non-number.
            ExpectOnlyNumbers(outcome.out);
        }
    }
}

TEST_F(TwoGateCommandTest, AMonoRecordingIsRefusedWithOneClearMessage) {
    const std::string path = PathOf("mono.wav");
    WriteSound(path, GateChannel(20000, {1000}, 300), 1);
    const CliOutcome outcome = Analyze({"--gates", "2", "--gate-distance", "0.5", path});
    EXPECT_EQ(outcome.exitCode, 1);
    // Comparing the whole error text, not a part of it, proves that no second message follows.
    EXPECT_EQ(outcome.err,
              "sonotime-cli: two gates need a stereo input; " + path + " has one channel\n");
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace sonotime

namespace sonotime {
namespace {

TEST_F(TwoGateCommandTest, TheTwoGatesExperimentGivesTheCartsAcceleration) {
    CartThroughTwoGates track;
    // The four runs differ in start, second value and direction but share 1.2 as the acceleration,
    // so their mean can be compared with one true value.
    const std::vector<CartThroughTwoGates::Run> runs = {
        {1.0, 0.6, 1.2}, {4.0, 0.9, 1.2, true}, {7.0, 0.4, 1.2}, {10.0, 0.7, 1.2}};
    const std::string path = PathOf("cart.wav");
    WriteSound(path, track.Render(runs, 13 * 44100), 2);
    // --exclude counts from 0 as the N column does, so 3 names the last of the four pairs and
    // three remain.
    const CliOutcome outcome =
        Analyze({"--experiment", "two-gates", "--gate-distance", "0.5",
                 "--gate-distance-uncertainty", "0.001", "--flag-length", "0.05", "--threshold",
                 "0.45", "--threshold-b", "0.35", "--exclude", "3", path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Thresholds given by hand are not reported, whereas automatic ones are written to the error
    // stream.
    EXPECT_EQ(outcome.err, "");
    ExpectOnlyNumbers(outcome.out);
    const auto rows = Cells(outcome.out);
    ASSERT_EQ(rows.size(), 6u) << outcome.out;
    EXPECT_EQ(rows[5][0], "a");
    EXPECT_EQ(rows[5][4], "3");  // the fourth pair left out
    const double a = std::stod(rows[5][2]);
    const double uncertainty = std::stod(rows[5][3]);
    // A zero uncertainty would make the next check demand exactly 1.2. With 0.01, for example, it
    // accepts values from 1.17 to 1.23.
    EXPECT_GT(uncertainty, 0.0);
    EXPECT_LE(std::abs(a - 1.2), 3 * uncertainty) << outcome.out;
    // The gate distance's uncertainty reaches vAB alone.
    EXPECT_EQ(rows[4][0], "vAB");
    // An uncertainty of 0.001 on 0.5 is 0.2 percent of the distance, which has to appear in column
    // 9 for vAB, while the first quantity's row must show exactly zero there.
    EXPECT_GT(std::stod(rows[4][9]), 0.0);
    EXPECT_EQ(std::stod(rows[1][9]), 0.0);
}

}  // namespace
}  // namespace sonotime
