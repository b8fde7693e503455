/*
 * Runs the analyze command on recordings synthesised sample by sample and compares its exit code,
 * output and error text with values worked out from the frames where the signal was made to
 * change. A test writes its recording into the fixture's folder, hands the path to Analyze among
 * the options, and checks the captured text whole or cut up by TableRows or LinesOf. Expected
 * times allow for the two values discarded at the start of a run and for interpolation between
 * neighbouring values, so a change to either rule moves figures in several tests at once.
 */
#include "AnalyzeCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "CliRunner.h"
#include "RecordingWriter.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

// Expected times are frame counts divided by this, so it has to equal the rate the recordings are
// read at: 9997.2 frames are 0.2267 s here and would be another time at any other rate.
constexpr double Rate = 44100.0;

// A gate at 44100 Hz: silence, with the level stepping to 0.5 of full scale
// for `dark` frames at each of `entries`.
std::vector<std::int16_t> StepGate(int frames, const std::vector<int>& entries, int dark) {
    // Frames not covered by an entry stay at zero, so the gaps between dark intervals are exact
    // silence and the interpolated crossings can be worked out by hand.
    std::vector<std::int16_t> left(frames, 0);
    for (int entry : entries) {
        // The second bound cuts off a dark interval that would run past the recording. Entries
        // must not be negative; overlapping intervals simply merge, since a frame is set rather
        // than added to.
        for (int i = entry; i < entry + dark && i < frames; ++i) {
            // 16384 / 32768 is exactly 0.5, with no rounding, which the test that puts the
            // threshold on this very level depends on.
            left[i] = 16384;
        }
    }
    return left;
}

// Expected figures go through printf formatting so that they can be compared as text with the
// table's cells. The format must take exactly one double; a result longer than 63 characters would
// be cut off, far more than "%.4f" and "%g" need for the values here.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Gives a test a folder for its recordings. SetUp and TearDown run around each test, and TearDown
// also runs after a failed assertion, so recordings don't pass from one test to the next.
class AnalyzeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    // Hands the command function itself to the runner, which returns exit code, output and error
    // text together. The arguments are those after the command's name, in the order a user would
    // type them.
    CliOutcome Analyze(std::vector<std::string> arguments) {
        return testing::RunCliCommand(RunAnalyzeCommand, arguments);
    }

    // The process id keeps test processes running at the same time out of each other's folders,
    // where the same file names, such as gate.wav, are used and TearDown deletes everything.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-analyze-" + std::to_string(getpid()));
};

TEST_F(AnalyzeCommandTest, PrintsTheCrossingTableOfAStepGate) {
    // Entries at frames k: the detector interpolates between the last zero (stored
    // at k - 3 after the two discarded frames) and 0.5, a fifth of the way.
    const std::vector<int> entries = {10000, 45317, 80777};
    // The interval from entry to exit is 1001.6 frames, not 1001: the exit lies at k + 1001 - 2.2
    // and the entry at k - 2.8 in stored values, so 0.6 of a frame is added by the two
    // interpolations.
    const int dark = 1001;
    const std::string wav = PathOf("gate.wav");
    testing::WriteRecording(wav, StepGate(100000, entries, dark));

    std::string expected = "N\tt\tdt\tv\n";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // For entry 10000 this gives 9997.2 / 44100 = 0.2267 s. The shift of 2.8 frames is the
        // same for all entries, so it drops out of the intervals below, as in 35317 / 44100 =
        // 0.8008 s.
        const double entry = (entries[k] - 2.8) / Rate;
        expected += std::to_string(k) + "\t" + Format("%.4f", entry) + "\t";
        if (k + 1 < entries.size()) {
            expected += Format("%.4f", (entries[k + 1] - entries[k]) / Rate) + "\t";
        } else {
            // The last passage has no next one to measure to; its cell holds a single space, so
            // the row still has four columns.
            expected += " \t";
        }
        // The exit is interpolated 0.8 of the way after the last dark frame.
        expected += Format("%g", 0.022 / ((dark + 0.6) / Rate)) + "\n";
    }
    const CliOutcome outcome = Analyze({wav});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
}

// A recording made on a card whose true rate is 1 + X/10^6 times its nominal one: every time,
// interval and speed follows the true rate; no correction leaves every byte as it was.
TEST_F(AnalyzeCommandTest, TheClockCorrectionPutsEveryTimeOnTheTrueRate) {
    const std::vector<int> entries = {10000, 45317, 80777};
    const int dark = 1001;
    const std::string wav = PathOf("gate.wav");
    testing::WriteRecording(wav, StepGate(100000, entries, dark));
    const CliOutcome plain = Analyze({wav});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(Analyze({"--clock-ppm", "0", wav}).out, plain.out);

    const double ppm = -20000.0;  // a card 2 % slow: its frames are longer than it says
    // This is 43218 frames a second. Entry 0 moves from 0.2267 s to 9997.2 / 43218 = 0.2313 s, and
    // the speed falls from about 0.969 to 0.949 m/s because the same 1001.6 frames last longer.
    const double trueRate = Rate * (1 + ppm * 1e-6);
    std::string expected = "N\tt\tdt\tv\n";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        expected += std::to_string(k) + "\t" + Format("%.4f", (entries[k] - 2.8) / trueRate) + "\t";
        expected += k + 1 < entries.size()
                        ? Format("%.4f", (entries[k + 1] - entries[k]) / trueRate) + "\t"
                        : std::string(" \t");
        expected += Format("%g", 0.022 / ((dark + 0.6) / trueRate)) + "\n";
    }
    const CliOutcome corrected = Analyze({"--clock-ppm", "-20000", wav});
    EXPECT_EQ(corrected.exitCode, 0) << corrected.err;
    EXPECT_EQ(corrected.out, expected);
}

// FM demodulation counts a tone's frequency in the card's frames: a card 2 % slow hears a
// 1000 Hz tone at 1020.4 Hz until its correction is given.
TEST_F(AnalyzeCommandTest, TheFmFrequencyOfAToneIsItsTrueOneWithTheClockCorrection) {
    const double ppm = -20000.0;
    const double trueRate = Rate * (1 + ppm * 1e-6);
    const double tone = 1000.0;
    std::vector<std::int16_t> left(44100);
    // Frame k is sampled at its true moment, k / trueRate. A period of the tone then spans 43.218
    // frames, which counted at the nominal rate is 44100 / 43.218 = 1020.4 Hz.
    for (std::size_t k = 0; k < left.size(); ++k) {
        left[k] = static_cast<std::int16_t>(std::lround(
            16000 * std::sin(2 * std::numbers::pi * tone * static_cast<double>(k) / trueRate)));
    }
    const std::string wav = PathOf("tone.wav");
    testing::WriteRecording(wav, left);
    // The median of the demodulated values: the first has no frame before it.
    const auto heard = [&](std::vector<std::string> clock) {
        // Ten periods of the tone in a value.
        std::vector<std::string> arguments = {"--mode", "fm",      "--decimation",
                                              "441",    "--table", "history"};
        // The clock arguments may be empty, which gives the uncorrected run; the recording is
        // added after them so that both runs share one argument order.
        arguments.insert(arguments.end(), clock.begin(), clock.end());
        arguments.push_back(wav);
        const CliOutcome outcome = Analyze(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        std::vector<double> values;
        std::istringstream text(outcome.out);
        std::string line;
        std::getline(text, line);  // the title
        for (; std::getline(text, line);) {
            // A history row is a time, a tab and a value, so the text after the first tab is the
            // frequency alone.
            values.push_back(std::stod(line.substr(line.find('\t') + 1)));
        }
        // One second in blocks of 441 frames is 100 values, and 98 remain after the two discarded
        // ones. The check makes sure that the median rests on nearly the whole tone rather than on
        // a few rows.
        EXPECT_GT(values.size(), 90u);
        // Only the middle element is needed, so the values are partitioned around it instead of
        // sorted. An outlying first value can't move a median as it would a mean.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    EXPECT_NEAR(heard({}), tone * Rate / trueRate, 0.5);
    EXPECT_NEAR(heard({"--clock-ppm", "-20000"}), tone, 0.5);
}

TEST_F(AnalyzeCommandTest, FileFormatAndChannelCountDoNotChangeTheTables) {
    // Frames are kept in 16 bits in all three files, and FLAC is lossless, so the samples read
    // back are identical and the tables can be compared byte for byte without a tolerance.
    const auto gate = StepGate(50000, {3000, 20000, 33333}, 900);
    testing::WriteRecording(PathOf("stereo.wav"), gate);
    testing::WriteRecording(PathOf("mono.flac"), gate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1);
    testing::WriteRecording(PathOf("mono.aiff"), gate, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--mode", "average", "--table", "history"}}) {
        // A copy, because the path is appended to it and then replaced in place for the other
        // files while the options ahead of it stay as they are.
        auto arguments = options;
        arguments.push_back(PathOf("stereo.wav"));
        const std::string reference = Analyze(arguments).out;
        // Guards the comparison below: if the command printed no table at all, empty outputs would
        // match each other and the test would pass without having compared anything.
        ASSERT_NE(reference.find('\t'), std::string::npos);
        for (const char* name : {"mono.flac", "mono.aiff"}) {
            arguments.back() = PathOf(name);
            EXPECT_EQ(Analyze(arguments).out, reference) << name;
        }
    }
}

TEST_F(AnalyzeCommandTest, OptionsReachTheEngineAndTheProcessors) {
    const std::string wav = PathOf("gate.wav");
    testing::WriteRecording(wav, StepGate(40000, {5000, 15000, 25000, 35000}, 441));
    // The lines returned include the title row, so a size of 5 means four passages and a size of 1
    // means a table without rows.
    const auto rows = [&](std::vector<std::string> arguments) {
        arguments.push_back(wav);
        const CliOutcome outcome = Analyze(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        std::vector<std::string> lines;
        std::istringstream text(outcome.out);
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    // The four passages give four rows, and two with --pendulum. A threshold of 0.6 lies above the
    // 0.5 level, and the inverted signal runs between 0 and -0.5, below the default threshold, so
    // both of those leave the title alone.
    EXPECT_EQ(rows({}).size(), 5u);
    EXPECT_EQ(rows({"--pendulum"}).size(), 3u);
    EXPECT_EQ(rows({"--threshold", "0.6"}).size(), 1u);
    EXPECT_EQ(rows({"--invert"}).size(), 1u);
    // Inverted, the signal is high from the start: entries are the ends of the dark
    // intervals, and the last one never leaves.
    const auto inverted = rows({"--invert", "--threshold=-0.3"});
    // Counted before the lines are indexed: the dark intervals end at frames 5441, 15441, 25441
    // and 35441, which makes four entries. Being high from the first frame on is not counted as
    // one.
    ASSERT_EQ(inverted.size(), 5u);
    // With neither a next entry nor an exit, both the interval and the speed of the last row are
    // blank, a single space in each cell.
    EXPECT_EQ(inverted[4].substr(inverted[4].size() - 4), "\t \t ");
    const auto longFlag = rows({"--flag-length", "0.0441"});
    EXPECT_EQ(longFlag[1].substr(longFlag[1].rfind('\t')), "\t4.40401");  // 0.0441 m / 441.6 frames
    // The mean table is one bare line without a title, so the whole list of lines is compared.
    EXPECT_EQ(rows({"--table", "mean"}), std::vector<std::string>{"0"});

    // Blocks of 2 x 441 frames: one value every 20 ms, and 40000 / 882 = 45 of them.
    const auto history =
        rows({"--mode", "average", "--decimation", "441", "--averages", "2", "--table", "history"});
    // The 45 blocks lose the two discarded at the start, and the title row adds one line. The
    // second value stored is at 0.0200 s since time starts at the first one kept, and its block
    // ends well before the first entry at frame 5000.
    ASSERT_EQ(history.size(), 1u + 45 - 2);
    EXPECT_EQ(history[2], "0.0200\t0");

    // Triggered: the capture holds one second of values from the first high one.
    const auto capture = rows({"--triggered", "--table", "capture"});
    // One second would be 44100 values, but the recording ends 35000 frames after the first high
    // one, so the capture stops there. Its first time is that of stored value 5000 - 2 = 4998.
    ASSERT_EQ(capture.size(), 1u + (40000 - 5000));
    EXPECT_EQ(capture[1], Format("%.4f", 4998 / Rate) + "\t0.5");
}

TEST_F(AnalyzeCommandTest, APulseWithoutDarkTimeKeepsItsRowButHasNoSpeed) {
    // Without a dead band a one-sample pulse exactly on the threshold (0.5 is exact
    // in 16 bits) enters and leaves the beam at the same instant; a longer pulse
    // follows. Entries at stored values 998 and 1998, the second exit at 2007.
    std::vector<std::int16_t> left(3000, 0);
    // Going from 0 to 0.5 the threshold is met at the high sample itself, and going back down it
    // is left at that same sample, so the dark time is zero and a speed would need a division by
    // it.
    left[1000] = 16384;
    // Frames 2000 to 2009 are high, stored as 1998 to 2007. The exit is interpolated at the last
    // high value, so ten samples make a dark time of 9 frames and a speed of 0.022 / (9 / 44100) =
    // 107.8 m/s.
    std::fill(left.begin() + 2000, left.begin() + 2010, std::int16_t{16384});
    const std::string wav = PathOf("pulse.wav");
    testing::WriteRecording(wav, left);
    const CliOutcome outcome = Analyze({"--threshold", "0.5", "--hysteresis", "0", wav});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Row 0 keeps its time and its interval to the next passage, with a space where the speed
    // would be; row 1 is the reverse, having a speed but no later passage to measure to.
    EXPECT_EQ(outcome.out,
              "N\tt\tdt\tv\n"
              "0\t" +
                  Format("%.4f", 998 / Rate) + "\t" + Format("%.4f", 1000 / Rate) +
                  "\t \n"
                  "1\t" +
                  Format("%.4f", 1998 / Rate) + "\t \t" + Format("%g", 0.022 / (9 / Rate)) + "\n");
}

// The crossing table's rows, split into their cells.
std::vector<std::vector<std::string>> TableRows(const std::string& text) {
    // Index 0 is the first passage, since the titles are dropped, unlike in LinesOf. The cells
    // stay text in the order N, t, dt and v, so callers convert those they need.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the titles
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        // Blank cells are written as a space, so they come back as cells and the column numbers
        // hold. Splitting on tabs this way would lose a last cell that was completely empty.
        for (std::string cell; std::getline(fields, cell, '\t');) {
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(AnalyzeCommandTest,
       AutoThresholdOnAnFmRecordingFindsThePassagesOfAThresholdBetweenTheTones) {
    // 800 Hz while the beam is free, 1500 Hz while it is blocked, phase-continuous;
    // silence at the start gives a few blocks the FM reduction reads as 0 Hz.
    std::vector<std::int16_t> left(4410, 0);
    double phase = 0.0;
    // Adding up the phase keeps the wave continuous where the frequency changes; computing the
    // sine from the time alone would make it jump there, and the demodulator would see frequencies
    // that belong to neither tone.
    for (int i = 0; i < 5 * 44100; ++i) {
        const double second = std::fmod(i / Rate, 1.0);
        const bool blocked = second >= 0.3 && second < 0.42;
        phase += 2 * M_PI * (blocked ? 1500.0 : 800.0) / Rate;
        left.push_back(static_cast<std::int16_t>(12000 * std::sin(phase)));
    }
    const std::string wav = PathOf("fm.wav");
    testing::WriteRecording(wav, left);
    const std::vector<std::string> fm = {"--mode", "fm", "--decimation", "441"};
    auto arguments = fm;
    // These figures suit the tones by construction, 1100 Hz lying between 800 and 1500 Hz, so this
    // run is the yardstick for the one that has to find its own threshold.
    arguments.insert(arguments.end(), {"--threshold", "1100", "--hysteresis", "20", wav});
    const CliOutcome explicitThreshold = Analyze(arguments);
    arguments = fm;
    arguments.insert(arguments.end(), {"--auto-threshold", wav});
    const CliOutcome automatic = Analyze(arguments);
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;

    const auto expected = TableRows(explicitThreshold.out);
    const auto found = TableRows(automatic.out);
    // One blocked stretch in each of the five seconds. Asserted because the loop below indexes
    // both tables by row.
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        // The crossings are interpolated at a threshold 50 Hz higher: within a block.
        EXPECT_NEAR(std::stod(found[k][1]), std::stod(expected[k][1]), 0.01) << k;
        // The tone is high for 0.12 s, so the speed is about 0.022 / 0.12 = 0.18 m/s. Moving a
        // crossing within a block of 10 ms changes it a little, hence a tolerance rather than
        // equality.
        EXPECT_NEAR(std::stod(found[k][3]), std::stod(expected[k][3]), 0.02) << k;
    }
    // The first block blocked starts at 0.4 s; time counts from the third block
    // (the first two values of a run are discarded).
    EXPECT_NEAR(std::stod(found[0][1]), 0.4 - 0.02, 0.01);
    // Both settings and the levels they come from are told on stderr.
    EXPECT_EQ(automatic.err.rfind("sonotime-cli: automatic threshold 11", 0), 0u) << automatic.err;
    // The texts are cut short because measured levels are not round numbers: midway between 800
    // and 1500 Hz is 1150, so the threshold starts with 11 and the lower level with 8.
    EXPECT_NE(automatic.err.find("levels 8"), std::string::npos) << automatic.err;
    EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1);
}

TEST_F(AnalyzeCommandTest, AutoThresholdOnADcGateSetsTheThresholdMidwayBetweenItsLevels) {
    const std::string wav = PathOf("gate.wav");
    testing::WriteRecording(wav, StepGate(100000, {10000, 45317, 80777}, 1001));
    const CliOutcome automatic = Analyze({"--auto-threshold", wav});
    EXPECT_EQ(automatic.err,
              "sonotime-cli: automatic threshold 0.25, hysteresis 0.025 (levels 0 and 0.5)\n");
    // Giving the two printed figures by hand must reproduce the table byte for byte, which shows
    // that the message reports the settings the automatic run really used.
    const CliOutcome explicitThreshold =
        Analyze({"--threshold", "0.25", "--hysteresis", "0.025", wav});
    EXPECT_EQ(automatic.out, explicitThreshold.out);
    EXPECT_EQ(TableRows(automatic.out).size(), 3u);

    // A signal at one level has no threshold to find.
    const std::string flat = PathOf("flat.wav");
    // The level is 300 rather than silence, so the refusal is shown to come from the lack of a
    // second level and not from the lack of a signal.
    testing::WriteRecording(flat, std::vector<std::int16_t>(20000, 300));
    const CliOutcome failed = Analyze({"--auto-threshold", flat});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "sonotime-cli: " + flat +
                              ": --auto-threshold finds no two levels in it: its values are all "
                              "alike\n");
}

TEST_F(AnalyzeCommandTest, TheTailAfterTheLastWholeBufferIsReduced) {
    const std::string wav = PathOf("tail.wav");
    // 10034 frames: two stretches of 4400 and a remainder of 1234 that doesn't fill a third. Were
    // the remainder dropped, both counts below would come out too small.
    testing::WriteRecording(wav, std::vector<std::int16_t>(2 * 4400 + 1234, 100));
    const auto lines = [&](const char* mode) {
        const CliOutcome outcome = Analyze({"--mode", mode, "--table", "history", wav});
        // One is taken off for the title row, which leaves the number of values.
        return std::count(outcome.out.begin(), outcome.out.end(), '\n') - 1;
    };
    EXPECT_EQ(lines("raw"), 2 * 4400 + 1234 - 2);
    // At 44 frames a block, 4400 frames give 100 values and the remainder 1234 / 44 = 28, with two
    // frames left over that don't make a block. Less the two discarded, 226 values remain.
    EXPECT_EQ(lines("average"), 2 * 100 + 1234 / 44 - 2);
}

// Lines of a table without their line ends.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(AnalyzeCommandTest, ALongRecordingNamesThePassagesDroppedOrKeepsThemAll) {
    // 900 passages 20 frames apart: 601 leave the tables, which keep the newest ones.
    std::vector<int> entries;
    for (int k = 0; k < 900; ++k) {
        // The last passage starts at frame 18180 and ends ten frames later, inside the 20000
        // recorded, so all 900 are complete and have a speed.
        entries.push_back(200 + 20 * k);
    }
    const std::string wav = PathOf("long.wav");
    testing::WriteRecording(wav, StepGate(20000, entries, 10));

    const CliOutcome bounded = Analyze({wav});
    EXPECT_EQ(bounded.exitCode, 0);
    EXPECT_EQ(bounded.err,
              "sonotime-cli: warning: 601 earlier passages fell out of the tables, which keep the "
              "newest 300 passages; --all-passages keeps every passage\n");
    const CliOutcome all = Analyze({"--all-passages", wav});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.err, "");
    const std::vector<std::string> newest = LinesOf(bounded.out);
    const std::vector<std::string> every = LinesOf(all.out);
    // 900 - 601 = 299 rows are left in the bounded table, plus the title.
    ASSERT_EQ(newest.size(), 1 + 299u);
    ASSERT_EQ(every.size(), 1 + 900u);
    EXPECT_EQ(every[1].substr(0, 9), "0\t0.0045\t");  // (200 - 2.8) / 44100 s
    // Past their numbers, the newest rows are the bounded table's.
    const auto cells = [](const std::string& row) { return row.substr(row.find('\t')); };
    for (std::size_t i = 1; i < newest.size(); ++i) {
        ASSERT_EQ(cells(every[601 + i]), cells(newest[i])) << i;
    }

    for (const char* format : {"csv", "csv-semicolon"}) {
        const CliOutcome table = Analyze({"--all-passages", "--format", format, wav});
        EXPECT_EQ(LinesOf(table.out).size(), 1 + 900u) << format;
    }
    const CliOutcome stats =
        Analyze({"--all-passages", "--table", "stats", "--format", "csv", wav});
    // 900 passages have 899 intervals between them but 900 speeds, so the two counts differ by
    // one. Comparing just the start of the line leaves the statistics themselves out of it.
    EXPECT_EQ(LinesOf(stats.out)[1].substr(0, 15), "interval,s,899,");
    EXPECT_EQ(LinesOf(stats.out)[2].substr(0, 14), "speed,m/s,900,");
    const CliOutcome picket =
        Analyze({"--all-passages", "--table", "picket", "--stripe-spacing", "0.01", wav});
    EXPECT_EQ(LinesOf(picket.out)[899].substr(0, 4), "898\t");
    EXPECT_EQ(LinesOf(picket.out)[900], "");
}

TEST_F(AnalyzeCommandTest, ReadErrorsNameTheFileAndExitWithOne) {
    const std::string text = PathOf("notes.txt");
    std::ofstream(text) << "not a recording\n";
    const std::string truncated = PathOf("truncated.wav");
    testing::WriteRecording(truncated, StepGate(20000, {1000}, 100));
    // 30 bytes end inside the WAV header, before any samples, so the name and the first bytes look
    // right but there is nothing to decode.
    std::filesystem::resize_file(truncated, 30);
    const std::string truncatedOgg = PathOf("truncated.ogg");
    testing::WriteRecording(truncatedOgg, StepGate(20000, {1000}, 100),
                            SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::filesystem::resize_file(truncatedOgg, 1000);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {PathOf("missing.wav"), "no such file"},
        {text, "not a recording that can be read"},
        {folder.string(), "is a directory"},
        {truncated, "not a recording that can be read"},
        {truncatedOgg,
         "not a recording that can be read (Supported file format but file is "
         "malformed.)"},
    };
    for (const auto& c : cases) {
        const CliOutcome outcome = Analyze({c.path});
        EXPECT_EQ(outcome.exitCode, 1) << c.path;
        EXPECT_EQ(outcome.out, "");
        // Searching backwards from position 0 can match at the start alone, so this tests a
        // prefix. The reason is then looked for anywhere in the text, since more may follow it.
        EXPECT_EQ(outcome.err.rfind("sonotime-cli: " + c.path + ": ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    }
}

// The reason in one line, then where the options are told; not the whole help.
TEST_F(AnalyzeCommandTest, BadCommandLinesShowTheValidRangeAndWhereTheOptionsAre) {
    // The recordings named here are not written by the test, so a message about the options shows
    // that they are checked before the file is opened. A message may be just the start of the
    // expected text.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--decimation", "3", "f.wav"}, "--decimation must be an integer from 4 to 441, not '3'"},
        {{"--averages=101", "f.wav"}, "--averages must be an integer from 1 to 100, not '101'"},
        {{"--averages", "2.5", "f.wav"}, "--averages must be an integer from 1 to 100"},
        {{"--threshold", "20001", "f.wav"}, "--threshold must be a number from -1 to 20000"},
        {{"--threshold", "nan", "f.wav"}, "--threshold must be a number from -1 to 20000"},
        {{"--hysteresis", "-0.1", "f.wav"}, "--hysteresis must be a number from 0 to 10000"},
        {{"--flag-length", "0", "f.wav"},
         "--flag-length must be a number of metres from 0.0001 to 10, not '0'"},
        // Below a tenth of a millimetre nothing is a flag.
        {{"--flag-length", "1e-300", "f.wav"},
         "--flag-length must be a number of metres from 0.0001 to 10, not '1e-300'"},
        {{"--flag-length=1e308", "f.wav"},
         "--flag-length must be a number of metres from 0.0001 to 10, not '1e308'"},
        {{"--flag-length", "10.001", "f.wav"}, "--flag-length must be a number of metres"},
        {{"--mode", "fast", "f.wav"}, "--mode must be one of raw, average, fourier, fm"},
        {{"--table", "all", "f.wav"}, "--table must be one of crossings, history, capture, mean"},
        {{"--colour", "f.wav"}, "unknown option --colour"},
        {{"--clock-ppm", "50001", "f.wav"},
         "--clock-ppm must be a number of ppm from -50000 to 50000, not '50001'"},
        {{"--clock-ppm", "-6e4", "f.wav"}, "--clock-ppm must be a number of ppm"},
        {{"--clock-ppm-uncertainty", "-0.1", "f.wav"},
         "--clock-ppm-uncertainty must be a number of ppm from 0 to 50000, not '-0.1'"},
        {{"--clock-ppm-uncertainty", "nan", "f.wav"},
         "--clock-ppm-uncertainty must be a number of ppm from 0 to 50000, not 'nan'"},
        {{"--clock-ppm-uncertainty", "5e4x", "f.wav"}, "--clock-ppm-uncertainty must be"},
        {{"--pendulum=yes", "f.wav"}, "--pendulum takes no value"},
        {{"f.wav", "--threshold"}, "--threshold needs a value"},
        {{"--auto-threshold", "--threshold", "0.5", "f.wav"},
         "--threshold excludes --auto-threshold"},
        {{"--hysteresis", "0.1", "--auto-threshold", "f.wav"},
         "--hysteresis excludes --auto-threshold"},
        {{"--threshold=", "f.wav"}, "--threshold needs a value"},
        {{"--threshold", "1", "--threshold", "2", "f.wav", "extra.wav"},
         "analyze reads exactly one recording"},
        {{"--threshold", "1", "record", "f.wav"}, "analyze reads exactly one recording"},
        {{}, "analyze needs the recording to read"},
        {{"a.wav", "b.wav"}, "analyze reads exactly one recording"},
        {{"--channel", "both", "f.wav"}, "--channel must be one of left, right, not 'both'"},
        // Two gates: a distance is needed, and one that fits on a bench.
        {{"--gates", "3", "f.wav"}, "--gates must be an integer from 1 to 2, not '3'"},
        {{"--gates", "2", "f.wav"},
         "--gates 2 needs --gate-distance, the metres from gate A to gate B"},
        {{"--gates", "2", "--experiment", "two-gates", "--table", "results", "f.wav"},
         "--gates 2 needs --gate-distance, the metres from gate A to gate B"},
        {{"--gates", "2", "--gate-distance", "0", "f.wav"},
         "--gate-distance must be a number of metres from 0.001 to 10, not '0'"},
        {{"--gates", "2", "--gate-distance", "-0.5", "f.wav"},
         "--gate-distance must be a number of metres from 0.001 to 10, not '-0.5'"},
        {{"--gates", "2", "--gate-distance", "1e6", "f.wav"},
         "--gate-distance must be a number of metres from 0.001 to 10, not '1e6'"},
        {{"--gates", "2", "--gate-distance", "inf", "f.wav"},
         "--gate-distance must be a number of metres from 0.001 to 10, not 'inf'"},
        {{"--gate-distance", "0.5", "f.wav"}, "--gate-distance needs --gates 2"},
        {{"--threshold-b", "0.5", "f.wav"}, "--threshold-b needs --gates 2"},
        {{"--table", "gates", "f.wav"}, "--table gates needs --gates 2"},
        {{"--gates", "2", "--gate-distance", "0.5", "--channel", "right", "f.wav"},
         "--channel chooses one gate's channel"},
        {{"--gates", "2", "--gate-distance", "0.5", "--table", "crossings", "f.wav"},
         "with --gates 2 the tables are gates, stats and results"},
        {{"--gates", "2", "--gate-distance", "0.5", "--auto-threshold", "--threshold-b", "0.2",
          "f.wav"},
         "--threshold-b excludes --auto-threshold"},
    };
    for (const auto& c : cases) {
        const CliOutcome outcome = Analyze(c.arguments);
        // Exit code 2 stands for a command line that can't be used, as against 1 for a recording
        // that can't be read.
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_EQ(outcome.err.rfind("sonotime-cli: " + c.message, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("\nRun 'sonotime-cli analyze --help' for the options.\n"))
            << outcome.err;
        // One line end after the reason and one after the pointer to the help: a longer text, such
        // as the full list of options, would fail here.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
}  // namespace sonotime
