// `sonotime-cli calibrate`: the command line, and the rate from a reference in a recording (a
// 1 PPS pulse or a tone on the right channel of a card whose true rate is known).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CalibrateCommand.h"
#include "CliRunner.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

// The right channel as the card recorded it: pulses (a tenth of a second at half scale) rising
// at frame round(k x true rate), or a sine of `toneHertz` true hertz; the left one is quiet.
std::vector<std::int16_t> Reference(int rate, double offsetPpm, double seconds, double toneHertz) {
    // With +150 ppm at 11025 Hz this is 11026.65 frames a true second. The file itself is still
    // labelled with the nominal rate, and that difference is what calibration has to find.
    const double trueRate = rate * (1 + offsetPpm * 1e-6);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(2 * frames, 0);
    for (std::size_t i = 0; i < frames; ++i) {
        double value = 0.0;
        if (toneHertz > 0) {
            value = 0.5 * std::sin(2 * M_PI * toneHertz * static_cast<double>(i) / trueRate);
        } else {
            // Finds the last pulse whose rounded rise is at or before frame i. At 11026.65 frames
            // a second pulse 1 rises at frame 11027: there 11027.5 / 11026.65 is just above 1, so
            // k is 1, while frame 11026 still gives 0. Plain division would be off by a frame
            // wherever the rise is rounded down.
            const double k = std::ceil((static_cast<double>(i) + 0.5) / trueRate) - 1.0;
            const auto sinceRise = static_cast<std::int64_t>(i) - std::llround(k * trueRate);
            value = sinceRise < trueRate / 10 ? 0.5 : 0.0;
        }
        // Samples are interleaved, left before right, so the odd indexes are the right channel and
        // the left keeps its zeros.
        samples[2 * i + 1] = static_cast<std::int16_t>(std::lround(value * 32767));
    }
    return samples;
}

// Keeps the recordings in a folder named after the process and removes it after the test. Write
// makes the file and returns its path, Calibrate runs the command on it, and Figures reads the
// result from the table.
class CalibrateCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("sonotime-calibrate-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::vector<std::int16_t>& samples, int rate,
                      int channels = 2) {
        const std::string path = (folder / name).string();
        SF_INFO info{};
        // The rate and channel count must be set before sf_open, which takes the format of a new
        // file from them. The rate given is the nominal one; the true one exists only in the
        // samples.
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // The count is in frames, not samples, hence the division by the channels. The samples
        // must already be interleaved for that number of channels.
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        sf_close(file);
        return path;
    }

    static testing::CliOutcome Calibrate(const std::vector<std::string>& arguments) {
        return testing::RunCliCommand(RunCalibrateCommand, arguments);
    }

    fs::path folder;
};

// The first row's ppm and uncertainty.
std::pair<double, double> Figures(const std::string& table) {
    // Skips the title row. The four numbers are read in column order, nominal rate, measured rate,
    // ppm and uncertainty; a column that can't be read leaves its value and those after it at 0.
    const std::size_t row = table.find('\n') + 1;
    double nominal = 0;
    double measured = 0;
    double ppm = 0;
    double uncertainty = 0;
    std::sscanf(table.c_str() + row, "%lf\t%lf\t%lf\t%lf", &nominal, &measured, &ppm, &uncertainty);
    return {ppm, uncertainty};
}

TEST_F(CalibrateCommandTest, MeasuresTheRateFromAPulsePerSecondOrAToneInARecording) {
    struct Case {
        // Bounds are in ppm and finer than a frame: 0.1 ppm over 120 s at 11025 Hz is 0.13 of a
        // frame. The edges are rounded to whole frames, so a pair of them alone could not promise
        // that.
        double offsetPpm;
        int rate;
        double seconds;
        double toneHertz;
        const char* reference;
        double bound;
    };
    const Case cases[] = {
        {+150.0, 11025, 120, 0.0, "pps", 0.1},          {-150.0, 11025, 120, 0.0, "pps", 0.1},
        {-20000.0, 11025, 30, 0.0, "pps", 2.0},  // a card 2 % slow
        {-150.0, 22050, 20, 1000.0, "tone:1000", 0.05}, {+37.0, 44100, 10, 440.0, "tone:440", 0.05},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.reference) + " at " + std::to_string(test.offsetPpm));
        const std::string path =
            Write("reference.wav",
                  Reference(test.rate, test.offsetPpm, test.seconds, test.toneHertz), test.rate);
        const testing::CliOutcome outcome = Calibrate({"--reference", test.reference, path});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const auto [ppm, uncertainty] = Figures(outcome.out);
        // The offset put into the samples must come back with its sign. The uncertainty reported
        // is held to the same bound, so an accurate figure with a vague uncertainty fails too.
        EXPECT_NEAR(ppm, test.offsetPpm, test.bound) << outcome.out;
        EXPECT_LT(uncertainty, test.bound);
        EXPECT_GE(uncertainty, 0.0);
    }
}

TEST_F(CalibrateCommandTest, PrintsItsTableThroughTheTableWriterInEveryFormat) {
    // The true rate is 11026.1 Hz. Pulse 0 is already high at frame 0 and pulse 10 would rise at
    // frame 110261, past the 110250 recorded, so rises 1 to 9 remain and span the 8.0 s expected
    // below.
    const std::string path = Write("pps.wav", Reference(11025, 100.0, 10, 0.0), 11025);
    testing::CliOutcome outcome = Calibrate({"--reference", "pps", path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with(
        "nominal rate\tmeasured rate\tppm\tuncertainty ppm\tseconds\treference\n11025\t11026."))
        << outcome.out;
    EXPECT_NE(outcome.out.find("\t8.0\t1 PPS on the right channel\n"), std::string::npos)
        << outcome.out;
    outcome = Calibrate({"--reference", "pps", "--format", "csv-semicolon", path});
    // This format separates cells by semicolons and writes decimals with a comma, so 11026.1
    // starts with "11026," here.
    EXPECT_TRUE(outcome.out.starts_with(
        "nominal rate;measured rate;ppm;uncertainty ppm;seconds;reference\n11025;11026,"))
        << outcome.out;
}

TEST_F(CalibrateCommandTest, RefusesAReferenceThatIsNotThereWithOneClearMessage) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> samples;
        int channels;
        const char* reference;
        const char* message;
    };
    const Case cases[] = {
        {"silent right channel", std::vector<std::int16_t>(2 * 11025 * 5, 0), 2, "pps",
         "no 1 PPS pulses on the right channel: it carries no signal"},
        {"tone at another frequency", Reference(22050, 0, 5, 1100.0), 2, "tone:1000",
         "the tone on the reference channel is at 1100 Hz, not 1000 Hz"},
        {"pulses twice a second", Reference(11025, 0, 5, 0.0), 2, "tone:2", "is at 1 Hz, not 2 Hz"},
        {"a tone for pulses", Reference(22050, 0, 5, 50.0), 2, "pps",
         "edges are not spaced as 1 PPS pulses would be"},
        {"mono", std::vector<std::int16_t>(11025 * 5, 0), 1, "pps", "has one channel"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The rate is worked out from the samples: 5 s in stereo are 110250 of them at 11025 Hz
        // and 220500 at 22050 Hz, and the mono case is known by its channel count. A wrong rate
        // would shift the tone, 1100 Hz reading as 550 Hz, and with it the message.
        const int rate = test.samples.size() == 2 * 11025 * 5 || test.channels == 1 ? 11025
                         : std::string(test.reference) == "tone:2"                  ? 11025
                                                                                    : 22050;
        const std::string path = Write("bad.wav", test.samples, rate, test.channels);
        const testing::CliOutcome outcome = Calibrate({"--reference", test.reference, path});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.err.starts_with("sonotime-cli: cannot calibrate the clock: "))
            << outcome.err;
    }
}

TEST_F(CalibrateCommandTest, RefusesABadCommandLine) {
    // This file is not created, so the cases that name it must be refused on the command line
    // alone, with exit code 2 and not the 1 of a failed calibration.
    const std::string file = (folder / "some.wav").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The limits depend on each other: 7200 s lies inside the general range of 60 to 86400 but is
    // refused together with a reference, where 3600 s is the most.
    const Case cases[] = {
        {{"--seconds", "30"}, "--seconds must be a number of seconds from 60 to 86400, not '30'"},
        {{"--reference", "tone:abc"}, "--reference must be pps or tone:HZ"},
        {{"--reference", "tone:6000"}, "below 5512.5 Hz"},
        {{"--reference", "gps"}, "--reference must be pps or tone:HZ"},
        {{file}, "a recording can be calibrated only against a reference in it"},
        {{"--reference", "pps", "--seconds", "90", file}, "--seconds and --rate are for the input"},
        {{"--reference", "pps", "--seconds", "7200"}, "at most 3600 s"},
        {{"--reference", "pps", file, file}, "at most one recording"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        const testing::CliOutcome outcome = Calibrate(test.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
    }
}

}  // namespace
}  // namespace sonotime
