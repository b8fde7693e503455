// Analysing a run again from its kept sound gives what `sonotime-cli analyze`
// prints for the same sound and settings, byte for byte, whether the sound is
// reduced again or only the detector runs again; and `analyze DOCUMENT --run N`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "../CommandOutput.h"
#include "AnalyzeCommand.h"
#include "CliCommandLine.h"
#include "CliRunner.h"
#include "DocumentFile.h"
#include "RecordingWriter.h"
#include "ReducedSound.h"
#include "RunSettings.h"
#include "SoundFileReader.h"
#include "TableText.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

// Sample rate in Hz, shared by the synthesised signal, the settings and the gap positions; the
// recording's 6 * Rate + 123 frames come to 264723, a little over 6 s.
constexpr int Rate = 44100;

// Six seconds of a 1002 Hz carrier with noise whose amplitude drops while the beam
// is blocked, on a level that steps up at the same time: every mode finds
// passages in it, raw mode several hundred (one per carrier period while light).
std::vector<std::int16_t> GateOnCarrier() {
    // A fixed seed makes repeated calls within one build return the same samples, so separate
    // tests work on equal sound.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<std::int16_t> left(6 * Rate + 123);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        // Light for the first 0.25 s of each 0.37 s period and dark for the last 0.12 s. The
        // signal starts light, holds 16 dark stretches (16 * 0.37 = 5.92 s) and ends light.
        const bool dark = std::fmod(t, 0.37) > 0.25;
        const double carrier = (dark ? 2000.0 : 9000.0) * std::sin(2 * std::numbers::pi * 1002 * t);
        // The cast has no clamp, so the sum must stay within 16 bits. The largest level is 12000 +
        // 2000 = 14000 while dark, which leaves 18767 below 32767, over 60 standard deviations of
        // the noise.
        left[i] = static_cast<std::int16_t>((dark ? 12000.0 : 0.0) + carrier + noise(random));
    }
    return left;
}

// Compares two routes over one sound file: Analyze runs the whole command, while Reanalysed goes
// through `reanalysis` and `engine`. Both members live as long as one test, so what an earlier
// Reanalysed call reduced or set is still there at the next call.
class ReanalysisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder must exist before the recording can be written into it.
        fs::create_directories(folder);
        testing::WriteRecording(sound, GateOnCarrier());
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::vector<std::string> Join(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
        // `a` is taken by value, so the caller's list stays as it was and can be joined again with
        // another tail.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Runs the command from its arguments alone, without touching `reanalysis` or `engine`, so its
    // output is an independent reference.
    testing::CliOutcome Analyze(const std::vector<std::string>& arguments) {
        return testing::RunCliCommand(RunAnalyzeCommand, arguments);
    }

    // The tables analysed again with the options of `arguments`, reducing the
    // sound only when the kept values do not serve them.
    std::string Reanalysed(const std::vector<std::string>& arguments, bool& reduced) {
        CliRequest request;
        std::vector<std::string> commandLine = Join({"analyze"}, arguments);
        commandLine.push_back(sound);
        // The parser must return false for the request to count as usable here. EXPECT is used
        // because gtest's ASSERT macros need a function returning void, and this one returns the
        // text.
        EXPECT_FALSE(ParseCliCommandLine(commandLine, request, stdout, stderr));
        AcquisitionSettings acquisition;
        acquisition.sampleRate = Rate;
        // The options are written to both the acquisition settings and the engine, and the run
        // settings are then taken from the two together; this has to come before From.
        request.options.ApplyTo(acquisition, engine);
        const RunSettings settings = RunSettings::From(acquisition, engine);
        // Asked before any reduction: afterwards the new values would serve these settings and the
        // answer would no longer tell whether the sound had to be read.
        reduced = !reanalysis.HoldsValuesFor(settings);
        if (reduced) {
            SoundFileReader reader;
            EXPECT_TRUE(reader.Open(sound));
            EXPECT_EQ(reanalysis.Reduce(settings, ReducedSound::FramesOf(reader)),
                      ReducedSound::Outcome::Done);
        }
        // Detection runs on both paths. When nothing was reduced, it works on the values kept from
        // an earlier call, which is the shortcut under test.
        reanalysis.Detect(settings, engine);
        return BuildTableText(engine, request.options.table, request.options.format,
                              request.options.mode == ProcessingMode::FmDemodulation);
    }

    // The process id keeps test processes running at the same time out of each other's folder.
    // Within one process the tests reuse the name, which works because TearDown removes the
    // folder.
    fs::path folder =
        fs::temp_directory_path() / ("sonotime-reanalyse-" + std::to_string(getpid()));
    // Built from `folder`, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::string sound = (folder / "run.wav").string();
    ReducedSound reanalysis;
    MeasurementEngine engine{1000};
};

// Runs 12 settings with 4 tables each. The order of the cases is part of the test, since `reduces`
// depends on what the case before left in `reanalysis`; inserting or moving a case can change the
// flag of the one after it.
TEST_F(ReanalysisTest, EqualsAnalyzeByteForByteAndReducesOnlyWhenTheValuesChange) {
    struct Case {
        std::vector<std::string> settings;
        bool reduces;  // after the case before it
    };
    // Five of the cases reduce. The first does because nothing is held yet, and others because the
    // mode changes. Within raw, average and fm a new threshold reuses the values, but the second
    // fourier case, with another threshold and --invert, reduces again.
    const std::vector<Case> cases = {
        {{"--threshold", "0.1", "--hysteresis", "0.01"}, true},
        {{"--threshold", "0.3", "--hysteresis", "0"}, false},
        {{"--threshold", "0.3", "--hysteresis", "0.05", "--pendulum", "--flag-length", "0.05"},
         false},
        {{"--threshold", "0.2", "--triggered"}, false},
        {{"--threshold", "-0.3", "--invert"}, false},  // raw samples serve either sign
        {{"--threshold", "0.1", "--all-passages"}, false},
        {{"--mode", "average", "--decimation", "10", "--averages", "3", "--threshold", "0.2"},
         true},
        {{"--mode", "average", "--decimation", "10", "--averages", "3", "--threshold", "0.25",
          "--triggered"},
         false},
        {{"--mode", "fourier", "--threshold", "0.15", "--hysteresis", "0.02"}, true},
        {{"--mode", "fourier", "--threshold", "0.85", "--invert"}, true},
        {{"--mode", "fm", "--threshold", "1000", "--hysteresis", "5"}, true},
        {{"--mode", "fm", "--threshold", "1003", "--hysteresis", "0", "--pendulum"}, false},
    };
    const std::vector<std::vector<std::string>> tables = {
        {"--table", "crossings"},
        {"--table", "history", "--format", "csv"},
        {"--table", "capture", "--format", "csv-semicolon"},
        {"--table", "mean"},
    };
    for (const Case& c : cases) {
        for (const auto& table : tables) {
            const std::vector<std::string> arguments = Join(c.settings, table);
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const testing::CliOutcome analyzed = Analyze(Join(arguments, {sound}));
            // A failed command ends the test here, as its output would be no reference to compare
            // with.
            ASSERT_EQ(analyzed.exitCode, 0) << analyzed.err;
            bool reduced = false;
            EXPECT_EQ(Reanalysed(arguments, reduced), analyzed.out);
            // Only a case's first table can show a reduction; by the second, the values for its
            // settings are already held. The address comparison relies on `table` being a
            // reference into `tables`; a copy would never match.
            if (&table == &tables.front()) {
                EXPECT_EQ(reduced, c.reduces);
            }
        }
    }
    // Raw mode with its default detector finds more passages than the tables keep.
    EXPECT_GT(Analyze({"--table", "crossings", sound}).out.size(), 300u * 10);
}

// Neither way of stopping early may leave values that pass for a finished reduction. Both attempts
// use the same object, which holds nothing beforehand.
TEST_F(ReanalysisTest, ACancelledOrFailedReductionKeepsNothing) {
    RunSettings settings;
    settings.sampleRate = Rate;
    SoundFileReader reader;
    ASSERT_TRUE(reader.Open(sound));
    // The callback returns true to go on. It gives true, true, then false at the third call, so
    // the sound must be long enough for three calls, or the outcome would be Done.
    int calls = 0;
    EXPECT_EQ(reanalysis.Reduce(settings, ReducedSound::FramesOf(reader),
                                [&calls](std::int64_t) { return ++calls < 3; }),
              ReducedSound::Outcome::Cancelled);
    EXPECT_FALSE(reanalysis.HoldsValuesFor(settings));
    // A frame source that returns a negative count reports a read error, so this fails at its
    // first read without using the file.
    EXPECT_EQ(reanalysis.Reduce(settings, [](std::span<std::int16_t>) { return -1; }),
              ReducedSound::Outcome::ReadFailed);
    EXPECT_FALSE(reanalysis.HoldsValuesFor(settings));
}

// Every value, with the gaps, of a run's reduced values.
std::vector<double> AllValues(const ReducedValues& values) {
    std::vector<double> all;
    // Gaps go in ahead of the values, two numbers for each, so that one vector comparison also
    // covers how many values each gap lost.
    for (const ReducedValues::Gap& gap : values.Gaps()) {
        all.push_back(-1e300 - static_cast<double>(gap.index));
        all.push_back(static_cast<double>(gap.lostValues));
    }
    values.ForEachValue([&all](double value) { all.push_back(value); });
    return all;
}

// A run with two gates is read and decoded once for both: each gate's values are those
// its channel gives read alone, in every mode and with gaps; a cancel leaves neither any.
TEST_F(ReanalysisTest, TwoGatesFromOneReadHoldWhatEachChannelGivesAlone) {
    // Both gaps lie inside the 264723 frames and are listed in ascending order: the first at
    // 44100, with 4410 as a tenth of the rate, the second at 3 * 44100 + 17 = 132317.
    const std::vector<SoundGap> gaps = {{Rate, 4410}, {3 * Rate + 17, 100}};
    // Opens its own reader and fills its own ReducedSound on each call, because reading uses a
    // reader up and kept values must not carry over. The empty callback means that nothing
    // cancels.
    const auto reduceAlone = [&](const RunSettings& settings) {
        SoundFileReader reader;
        EXPECT_TRUE(reader.Open(sound));
        ReducedSound alone;
        EXPECT_EQ(alone.Reduce(settings, ReducedSound::FramesOf(reader), {}, reader.Frames(), gaps),
                  ReducedSound::Outcome::Done);
        return AllValues(alone.Values());
    };
    for (const ProcessingMode mode :
         {ProcessingMode::Raw, ProcessingMode::Average, ProcessingMode::FourierAmplitude,
          ProcessingMode::FmDemodulation}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RunSettings gateA;
        RunSettings gateB;
        for (RunSettings* gate : {&gateA, &gateB}) {
            gate->sampleRate = Rate;
            gate->processingMode = mode;
        }
        // `gateA` keeps the default channel, so the two settings differ in their channel alone.
        gateB.channel = InputChannel::Right;
        ReducedSound bothA;
        ReducedSound bothB;
        SoundFileReader reader;
        ASSERT_TRUE(reader.Open(sound));
        ASSERT_EQ(bothA.Reduce(gateA, bothB, gateB, ReducedSound::FramesOf(reader), {},
                               reader.Frames(), gaps),
                  ReducedSound::Outcome::Done);
        EXPECT_TRUE(bothA.HoldsValuesFor(gateA));
        EXPECT_TRUE(bothB.HoldsValuesFor(gateB));
        EXPECT_EQ(AllValues(bothA.Values()), reduceAlone(gateA));
        EXPECT_EQ(AllValues(bothB.Values()), reduceAlone(gateB));
        // Guards the two comparisons above: if both channels gave equal values, a reduction that
        // mixed up the gates would pass them as well.
        EXPECT_NE(AllValues(bothA.Values()), AllValues(bothB.Values()));

        // The first reader has been read to its end, so the second pass needs a fresh one.
        SoundFileReader again;
        ASSERT_TRUE(again.Open(sound));
        int calls = 0;
        // Both objects hold complete values from the pass above, so this cancel must also drop
        // earlier results, not merely refrain from storing new ones.
        EXPECT_EQ(bothA.Reduce(gateA, bothB, gateB, ReducedSound::FramesOf(again),
                               [&calls](std::int64_t) { return ++calls < 3; }),
                  ReducedSound::Outcome::Cancelled);
        EXPECT_FALSE(bothA.HoldsValuesFor(gateA));
        EXPECT_FALSE(bothB.HoldsValuesFor(gateB));
    }
}

// Adds a document with runs 1, 3 and 4 to the fixture's folder. Number 2 is left free on purpose
// of the lookup: a test asks for it and expects the list of existing runs.
class AnalyzeRunTest : public ReanalysisTest {
  protected:
    void SetUp() override {
        // The base goes first: it creates the folder and the recording that the runs point to.
        ReanalysisTest::SetUp();
        sonotime::Run first;
        first.number = 1;
        first.settings.threshold = 0.3;
        first.settings.hysteresis = 0.02;
        first.settings.pendulum = true;
        first.settings.flagLength = 0.05;
        first.settings.clockPpm = 12.5;  // measured on a calibrated card
        first.settings.clockPpmUncertainty = 0.75;
        first.experiment.experiment = Experiment::Pendulum;
        first.experiment.pendulumLength = {0.5, 0.001};
        // Passage 2 is left out of run 1, which the command line expresses as `--exclude 2`.
        first.leftOut.Set(2, true);
        first.lengthFrames = 6 * Rate + 123;
        first.sound.file = sound;
        // Copying keeps the length and sound file of run 1; settings, experiment and left-out
        // passages are then reset, so run 3 has defaults apart from its mode and threshold.
        sonotime::Run third = first;
        third.number = 3;
        third.settings = {};
        third.experiment = {};
        third.leftOut = {};
        third.settings.processingMode = ProcessingMode::FourierAmplitude;
        third.settings.threshold = 0.15;
        sonotime::Run silent = first;
        silent.number = 4;
        silent.sound.file = folder / "nothing.wav";  // a run that kept no sound
        testing::WriteRecording(silent.sound.file.string(), {});
        ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{first, third, silent}),
                  "");
    }

    std::string document = (folder / "lesson.sonotime").string();
};

// Each pair sets a document's run against the sound with that run's settings spelled out. Options
// override singly: with `--pendulum-length 0.6` the run's uncertainty of 0.001 still applies, and
// `--exclude 0` replaces passage 2 instead of adding to it. Run 3 needs `--hysteresis 0` and
// `--flag-length 1` spelled out, as they come from its default settings.
TEST_F(AnalyzeRunTest, AnalysesARunWithItsSettingsAndOptionsInTheirPlace) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        // analyze DOCUMENT --run N ...   equals   analyze SOUND ...
        {{"--run", "1"},
         {"--threshold", "0.3", "--hysteresis", "0.02", "--pendulum", "--flag-length", "0.05",
          "--clock-ppm", "12.5", "--clock-ppm-uncertainty", "0.75"}},
        {{"--run", "1", "--threshold", "0.2", "--table", "history", "--format", "csv"},
         {"--threshold", "0.2", "--hysteresis", "0.02", "--pendulum", "--flag-length", "0.05",
          "--clock-ppm", "12.5", "--table", "history", "--format", "csv"}},
        // An option given takes the place of the run's own.
        {{"--run", "1", "--table", "results", "--clock-ppm-uncertainty", "40"},
         {"--threshold", "0.3", "--hysteresis", "0.02", "--pendulum", "--flag-length", "0.05",
          "--clock-ppm", "12.5", "--clock-ppm-uncertainty", "40", "--experiment", "pendulum",
          "--pendulum-length", "0.5", "--pendulum-length-uncertainty", "0.001", "--exclude", "2"}},
        {{"--run", "3", "--table", "stats"},
         {"--mode", "fourier", "--threshold", "0.15", "--hysteresis", "0", "--flag-length", "1",
          "--table", "stats"}},
        {{"--run", "3", "--mode", "average", "--auto-threshold"},
         {"--mode", "average", "--auto-threshold", "--flag-length", "1"}},
        // The run's experiment, its parameters and its passages left out give its results.
        {{"--run", "1", "--table", "results"},
         {"--threshold", "0.3", "--hysteresis", "0.02", "--pendulum", "--flag-length", "0.05",
          "--clock-ppm", "12.5", "--clock-ppm-uncertainty", "0.75", "--experiment", "pendulum",
          "--pendulum-length", "0.5", "--pendulum-length-uncertainty", "0.001", "--exclude", "2"}},
        {{"--run", "1", "--table", "results", "--exclude", "0", "--pendulum-length", "0.6"},
         {"--threshold", "0.3", "--hysteresis", "0.02", "--pendulum", "--flag-length", "0.05",
          "--clock-ppm", "12.5", "--clock-ppm-uncertainty", "0.75", "--experiment", "pendulum",
          "--pendulum-length", "0.6", "--pendulum-length-uncertainty", "0.001", "--exclude", "0"}},
        {{"--run", "3", "--experiment", "gate"},
         {"--mode", "fourier", "--threshold", "0.15", "--hysteresis", "0", "--flag-length", "1",
          "--table", "results"}},
    };
    for (const auto& [run, same] : cases) {
        SCOPED_TRACE(::testing::PrintToString(run));
        const testing::CliOutcome fromDocument = Analyze(Join(run, {document}));
        const testing::CliOutcome fromSound = Analyze(Join(same, {sound}));
        ASSERT_EQ(fromDocument.exitCode, 0) << fromDocument.err;
        ASSERT_EQ(fromSound.exitCode, 0) << fromSound.err;
        EXPECT_EQ(fromDocument.out, fromSound.out);
        // Two empty outputs would be equal too, so the match counts only if something was printed.
        EXPECT_FALSE(fromDocument.out.empty());
    }
}

// The printed report of a document's run names that run and says what the document keeps of
// its sound, as `runs` lists it.
TEST_F(AnalyzeRunTest, TheReportOfARunIsThatRunsOwn) {
    const std::string pdf = (folder / "run3.pdf").string();
    const testing::CliOutcome report =
        Analyze({"--run", "3", "--picture", pdf, "--report", document});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // Needs the pdftotext program on the machine; the final `-` sends the text to standard output,
    // where it is captured.
    const std::string text = testing::CommandOutput("pdftotext -layout '" + pdf + "' -");
    // The escaped bytes are an en dash in UTF-8, so the extracted text has to be in that encoding.
    EXPECT_NE(text.find("(run 3) \xe2\x80\x93 Run 3"), std::string::npos) << text;
    EXPECT_NE(text.find("run: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("sound: complete"), std::string::npos) << text;
}

// Whatever table is printed, a run's report is of its own experiment: a pendulum's names it and
// prints its results, g from its own length, as `--table results` gives them.
TEST_F(AnalyzeRunTest, TheReportOfARunHoldsItsOwnResults) {
    const testing::CliOutcome results =
        Analyze({"--run", "1", "--table", "results", "--format", "csv", document});
    ASSERT_EQ(results.exitCode, 0) << results.err;
    // The leading newline ties the match to the start of a row, so a name that merely ends in g is
    // not taken.
    const std::size_t row = results.out.find("\ng,");
    ASSERT_NE(row, std::string::npos) << results.out;
    // `row + 3` skips the newline, the g and its comma, landing on the second field; one past the
    // next comma is the third. From "\ng,X,9.8,Y" the text cut out is "9.8".
    const std::size_t value = results.out.find(',', row + 3) + 1;
    const std::string g = results.out.substr(value, results.out.find(',', value) - value);

    const std::string pdf = (folder / "run1.pdf").string();
    const testing::CliOutcome report =
        Analyze({"--run", "1", "--picture", pdf, "--report", document});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const std::string text = testing::CommandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("experiment: pendulum"), std::string::npos) << text;
    EXPECT_NE(text.find("Results (Pendulum)"), std::string::npos) << text;
    // Compared as text, so the report must print g with the same digits as the CSV table.
    EXPECT_NE(text.find(g), std::string::npos) << "g " << g << " in\n" << text;
}

TEST_F(AnalyzeRunTest, SaysWhyARunCannotBeAnalysed) {
    const std::string empty = (folder / "empty.sonotime").string();
    testing::WriteRecording(empty, {});  // replaced at once by an empty file
    // resize_file works on an existing file, so the recording has to be written before it is cut
    // to zero bytes.
    fs::resize_file(empty, 0);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--run", "2", document}, "there is no run 2 (its runs: 1, 3, 4)"},
        {{"--run", "1", empty}, "the document holds no runs"},
        {{"--run", "4", document}, "(run 4): the run kept no sound"},
        {{"--run", "1", sound}, "it is a sound recording, not a Sonotime document"},
        {{document}, "it is a Sonotime document; choose one of its runs with --run N"},
    };
    // These command lines are well formed but cannot be carried out, hence exit code 1, with the
    // reason in the error output and nothing in the regular output.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const testing::CliOutcome outcome = Analyze(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    // A run number of 0 is refused as a malformed option with exit code 2, whereas the well-formed
    // but absent run 2 above gives 1.
    const testing::CliOutcome zero = Analyze({"--run", "0", document});
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_NE(zero.err.find("--run must be a run number (1, 2, ...), not '0'"), std::string::npos)
        << zero.err;
}

}  // namespace
}  // namespace sonotime
