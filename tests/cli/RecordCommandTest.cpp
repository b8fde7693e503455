/*
 * Runs the record command inside the test process and checks its exit code, its tables and its
 * messages. Recordings are written into a temporary folder and replayed through --source as if
 * they were live input; the expected tables come from `analyze` on the same file, and for the demo
 * source from the constants of the simulated ramp. Exit code 2 marks a bad command line and 1 an
 * input that cannot be measured, while a warning leaves the code at 0. The fixture creates the
 * folder before a test body writes to it and removes it afterwards.
 */
#include "RecordCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "GateRecording.h"
#include "RecordingWriter.h"
#include "SimulatedGateDevice.h"
#include "SimulatedRamp.h"

namespace sonotime {
namespace {

using Outcome = testing::CliOutcome;

// Leaves out the empty part after a final separator, so "a\nb\n" gives two parts, but keeps empty
// parts in between: "a,,b" gives three. Empty text gives none. Quotes have no meaning here, so a
// quoted cell holding the separator would be split.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

// As the final newline adds no part, a table with its header and one row gives exactly 2 lines.
std::vector<std::string> Lines(const std::string& text) {
    return Split(text, '\n');
}

Outcome Record(const std::vector<std::string>& arguments) {
    return testing::RunCliCommand(RunRecordCommand, arguments);
}

// The process id in the folder's name keeps test processes that run side by side from deleting
// each other's recordings.
class RecordCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-record-" + std::to_string(getpid()));
};

TEST_F(RecordCommandTest, ABadCommandLineIsAUsageError) {
    // "-3" has to be read as a bad number of seconds and not as an unknown option. "--source=" and
    // a last "--source" both lack a value and get the same message. The upper limit of 86400
    // seconds is one day.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "record needs the number of seconds to measure"},
        {{"1", "2"}, "record takes one number of seconds"},
        {{"0"}, "SECONDS must be a number greater than 0 and at most 86400, not '0'"},
        {{"-3"}, "SECONDS must be a number greater than 0"},
        {{"ten"}, "SECONDS must be a number greater than 0"},
        {{"--rate", "48000", "1"}, "--rate must be one of 11025, 22050, 44100, not '48000'"},
        {{"--source=", "1"}, "--source needs a value"},
        {{"--source"}, "--source needs a value"},
        {{"--keep", "-", "1"}, "--keep must name a file; standard output takes the tables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Record(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // A usage error must leave standard output untouched, since a caller may be reading tables
        // from it.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(RecordCommandTest, AnalyzeDoesNotTakeTheLiveOptions) {
    // 44100 is a rate that `record` accepts, so the refusal concerns the option and not its value.
    // The test writes no file.wav; code 2 in place of 1 shows that the options are checked before
    // the recording is opened.
    for (const char* option : {"--rate", "--source"}) {
        const Outcome outcome =
            testing::RunCliCommand(RunAnalyzeCommand, {option, "44100", "file.wav"});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(std::string("unknown option ") + option), std::string::npos);
    }
}

TEST_F(RecordCommandTest, ARecordingThatCannotBeReadIsReported) {
    const std::string missing = (folder / "missing.wav").string();
    const Outcome outcome = Record({"--source", missing, "1"});
    EXPECT_EQ(outcome.exitCode, 1);
    // Compares the whole text, so a second line or a usage hint after the message would fail the
    // test.
    EXPECT_EQ(outcome.err,
              "sonotime-cli: cannot open the recording " + missing + ": no such file\n");
}

TEST_F(RecordCommandTest, ARecordingsSampleRateIsCheckedBeforeAnythingRuns) {
    // The measured rates 1000 and 768000 are the two ends of the range, both included, and 999
    // lies just below it. 2147483647 is the largest value of a signed 32-bit integer, the highest
    // rate that still fits one.
    const struct {
        std::uint32_t rate;
        const char* problem;  // empty for a rate that is measured
    } cases[] = {
        {500000000, "sample rate 500000000 Hz is outside 1000 to 768000 Hz"},
        {2147483647, "sample rate 2147483647 Hz is outside 1000 to 768000 Hz"},
        {1, "sample rate 1 Hz is outside 1000 to 768000 Hz"},
        {999, "sample rate 999 Hz is outside"},
        {768000, ""},
        {1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = (folder / ("rate" + std::to_string(c.rate) + ".wav")).string();
        // The header claims the rate while the data stay at 2000 frames, or 8000 bytes, so even
        // the highest rate needs only a small file.
        testing::WriteSilenceAtRate(path, c.rate, 2000);
        // Taken just before the command, so the time limit below covers the command alone and not
        // the writing of the file.
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = Record({"--source", path, "1"});
        if (*c.problem != '\0') {
            EXPECT_EQ(outcome.exitCode, 1);
            // rfind with position 0 can match only at the start of the text, so this tests that
            // the message begins this way without fixing how it ends.
            EXPECT_EQ(
                outcome.err.rfind("sonotime-cli: the recording " + path + ": " + c.problem, 0), 0u)
                << outcome.err;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        } else {
            // The run is sized for the rate and ends with the recording.
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
            // Silence has no passages, so the table is its header line alone.
            EXPECT_EQ(outcome.out, "N\tt\tdt\tv\n");
        }
    }
}

TEST_F(RecordCommandTest, ARecordingReplayedLiveGivesTheTableAnalyzeGives) {
    // Twenty whole buffers of 4400 frames: a live run reduces only whole buffers.
    const std::string recording = (folder / "gate.wav").string();
    // 88000 frames last just under 2 s at 44100 Hz, which is why the 5 s asked for below cannot be
    // reached.
    ASSERT_EQ(testing::WriteGateRecording(recording, 20 * 4400), "");
    const Outcome offline = testing::RunCliCommand(RunAnalyzeCommand, {"--pendulum", recording});
    ASSERT_EQ(offline.exitCode, 0) << offline.err;

    // Asking for more than the recording holds ends the run with the recording.
    const Outcome live = Record({"--pendulum", "--source", recording, "5"});
    EXPECT_EQ(live.exitCode, 0) << live.err;
    // Ending early because the recording is over is no reason for a warning.
    EXPECT_EQ(live.err, "");
    EXPECT_EQ(live.out, offline.out);
    // Fixes one known row, so that two tables that agree but are both empty or wrong do not pass.
    // The leading newline ties the 1 to the start of a row.
    EXPECT_NE(live.out.find("\n1\t1.9677\t \t"), std::string::npos) << live.out;
}

TEST_F(RecordCommandTest, ALiveRunNamesThePassagesDroppedOrKeepsThemAll) {
    // 900 passages 20 frames apart in five whole buffers: 601 leave the tables.
    std::vector<std::int16_t> gate(5 * 4400, 0);
    // Pulse k starts at frame 200 + 20k and lasts 10 frames at half of full scale, followed by 10
    // frames at zero. The last one, k = 899, ends at frame 18190, well inside the 22000 frames, so
    // each passage is complete.
    for (int k = 0; k < 900; ++k) {
        std::fill_n(gate.begin() + 200 + 20 * k, 10, std::int16_t{16384});
    }
    const std::string recording = (folder / "long.wav").string();
    testing::WriteRecording(recording, gate);

    const Outcome bounded = Record({"--source", recording, "1"});
    EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
    // Of the 900 passages, 900 - 601 = 299 are still in the tables. Dropping some is only a
    // warning, so the exit code above is 0.
    EXPECT_NE(bounded.err.find("warning: 601 earlier passages fell out of the tables"),
              std::string::npos)
        << bounded.err;
    const Outcome all = Record({"--all-passages", "--source", recording, "1"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err, "");
    // One header line and a row for each passage; nothing may be lost once --all-passages is
    // given.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1 + 900);
    EXPECT_EQ(all.out,
              testing::RunCliCommand(RunAnalyzeCommand, {"--all-passages", recording}).out);
}

TEST_F(RecordCommandTest, AnInputThatStaysFlatForFiveSecondsIsReported) {
    // What a sound server's null device delivers once the input is unplugged.
    const std::string recording = (folder / "flat.wav").string();
    // 264600 frames are 60 whole buffers and 600 frames. The whole buffers alone last 5.99 s, so
    // the 5 s of flat input are reached even though the rest is not reduced.
    testing::WriteRecording(recording, std::vector<std::int16_t>(6 * 44100, 0));
    const Outcome outcome = Record({"--source", recording, "6"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("warning: no signal from the input for 5 s"), std::string::npos)
        << outcome.err;
}

TEST_F(RecordCommandTest, TheDemoSourceShowsAPendulumAndStopsAfterTheGivenTime) {
    const Outcome outcome = Record({"--source", "demo", "--table", "history", "1"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // One second at 44100 Hz fills the history (its largest size is 44100 values;
    // the first two values of a run are skipped).
    const auto lines = std::count(outcome.out.begin(), outcome.out.end(), '\n');
    // The header line and 44100 rows, so the history has to be completely full when the run stops.
    EXPECT_EQ(lines, 1 + 44100);
}

TEST_F(RecordCommandTest, TheDemoSourceWithTwoGatesShowsACartsPair) {
    // Released half a second into the run, the cart reaches gate A after 0.71 s and gate B
    // after 1.47 s; its flag's front is at a gate when that gate's beam is half covered.
    const std::string half =
        std::to_string((SimulatedGateDevice::FreeLevel + SimulatedGateDevice::BlockedLevel) / 2);
    // The threshold lies midway between the free and the blocked level, which is where the beam is
    // half covered. Gate B is reached at about 0.5 + 1.47 = 1.97 s, so 2.5 s leaves half a second
    // for the flag to pass it. The csv format keeps the decimal point, which std::stod needs
    // below.
    const Outcome outcome = Record({"--source", "demo", "--gates", "2", "--gate-distance",
                                    std::to_string(SimulatedRamp::GateDistance), "--threshold",
                                    half, "--format", "csv", "2.5"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    // Must stop the test on failure, as the next line reads the second line of the output.
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    // Counted from 0, column 3 is the time from A to B, 4 the speed at A, 7 the acceleration and 8
    // the direction.
    const std::vector<std::string> pair = Split(lines[1], ',');
    EXPECT_EQ(pair[8], "A to B");
    // The expected times come from the motion the demo source simulates, so changing the ramp's
    // constants changes both sides together.
    const double entryA = SimulatedRamp::EntryAfterRelease(SimulatedRamp::GateA);
    const double entryB =
        SimulatedRamp::EntryAfterRelease(SimulatedRamp::GateA + SimulatedRamp::GateDistance);
    // The tolerance of 20 µs is less than one frame, which lasts 22.7 µs at 44100 Hz, so the
    // entries have to be found more finely than to the nearest frame.
    EXPECT_NEAR(std::stod(pair[3]), entryB - entryA, 2e-5);
    // The speeds over the flag at each gate, and the acceleration between them.
    EXPECT_NEAR(std::stod(pair[4]), SimulatedRamp::Acceleration * entryA, 0.03);
    // The speed above is checked as acceleration times the time since release, as the cart starts
    // from rest. Here the acceleration has to come back from the measured pair itself.
    EXPECT_NEAR(std::stod(pair[7]), SimulatedRamp::Acceleration, 0.01);
}

TEST_F(RecordCommandTest, TwoGatesReplayedLiveGiveThePairsAnalyzeGives) {
    const std::string recording = (folder / "ramp.wav").string();
    ASSERT_EQ(testing::WriteRampRecording(recording, 20 * 4400), "");
    const std::vector<std::string> gates = {"--gates", "2", "--gate-distance", "0.5"};
    std::vector<std::string> arguments = gates;
    arguments.push_back(recording);
    const Outcome offline = testing::RunCliCommand(RunAnalyzeCommand, arguments);
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    // A header and one pair: equal outputs below then mean that a pair was found both times.
    ASSERT_EQ(Lines(offline.out).size(), 2u) << offline.out;
    // Starts again from the gate options alone, because `record` takes the recording through
    // --source and its bare argument is the number of seconds.
    arguments = gates;
    arguments.insert(arguments.end(), {"--source", recording, "5"});
    const Outcome live = Record(arguments);
    EXPECT_EQ(live.exitCode, 0) << live.err;
    EXPECT_EQ(live.out, offline.out);

    // A mono recording has no second gate.
    const std::string mono = (folder / "mono.wav").string();
    // With one channel WriteRecording leaves out the inverted right channel, so the second gate
    // has nothing to read from.
    testing::WriteRecording(mono, std::vector<std::int16_t>(4400, 0),
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    arguments = gates;
    arguments.insert(arguments.end(), {"--source", mono, "1"});
    const Outcome refused = Record(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "sonotime-cli: two gates need a stereo input; the recording " + mono +
                               " has one channel\n");
    // Not even the header may appear, so the channels have to be checked before any table is
    // printed.
    EXPECT_EQ(refused.out, "");
}

}  // namespace
}  // namespace sonotime
