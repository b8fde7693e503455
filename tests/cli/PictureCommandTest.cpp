/*
 * Checks the pictures that the analyze and record commands draw beside their tables. The fixture
 * writes a synthetic recording into a folder of its own for each test, and its `Analyze` helper
 * runs the command on that recording inside the test process. Successful runs are judged by
 * reading the picture back from disk and looking at its signature, markup or pixel size. Failing
 * runs are judged by exit code and message: 2 for options that are refused, 1 for a picture that
 * cannot be written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AnalyzeCommand.h"
#include "CliRunner.h"
#include "RecordCommand.h"
#include "RecordingWriter.h"

namespace sonotime {
namespace {

using testing::CliOutcome;

// A file that cannot be opened reads as an empty string, which then fails the content checks of
// the callers.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const std::string& png) {
    // Joins four bytes, most significant first. The casts keep bytes of 0x80 and above from being
    // sign-extended into the higher ones. A width of 800 is stored as 0, 0, 3, 32, giving 3 * 256
    // + 32.
    auto big = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    // The 8-byte signature, the chunk's length and its type fill the first 16 bytes, so the width
    // starts at 16 and the height at 20. Data too short to hold both gives 0 x 0, which no test
    // expects.
    return png.size() > 24 ? std::pair{big(16), big(20)} : std::pair{0, 0};
}

class PictureCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        // Five passages of 2000 frames, 20000 frames apart.
        std::vector<std::int16_t> left(120000, 0);
        // Entries fall at 10000, 30000, 50000, 70000 and 90000; the bound of 110000 is excluded.
        // The last passage ends at 92000, leaving silence before the end of the 120000 frames. The
        // level, 16384, is half of full scale.
        for (int entry = 10000; entry < 110000; entry += 20000) {
            std::fill(left.begin() + entry, left.begin() + entry + 2000, std::int16_t{16384});
        }
        testing::WriteRecording(PathOf("gate.wav"), left);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    // The recording's path goes last, after the options, so callers pass only the options they
    // want to test.
    CliOutcome Analyze(std::vector<std::string> arguments) {
        arguments.push_back(PathOf("gate.wav"));
        return testing::RunCliCommand(RunAnalyzeCommand, arguments);
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-picture-" + std::to_string(getpid()));
};

TEST_F(PictureCommandTest, WritesTheDisplayInEachFormatBesideTheTable) {
    const CliOutcome plain = Analyze({});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // A line starting with 4 shows that the table has rows, so the comparison with the next run is
    // not one between two empty outputs.
    ASSERT_NE(plain.out.find("\n4\t"), std::string::npos);

    const CliOutcome png = Analyze({"--picture", PathOf("crossing.png"), "--display", "crossing",
                                    "--columns", "t,dt,v", "--size", "800x600"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    // Asking for a picture must leave the printed table unchanged, byte for byte.
    EXPECT_EQ(png.out, plain.out);
    EXPECT_EQ(PngSize(ReadFile(PathOf("crossing.png"))), (std::pair{800, 600}));

    // This run also covers the `--option=value` form, an extension in capitals, and the width of
    // 1920 used when no `--size` is given.
    const CliOutcome svg = Analyze({"--picture=" + PathOf("meter.SVG"), "--display=meter"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    const std::string svgText = ReadFile(PathOf("meter.SVG"));
    EXPECT_NE(svgText.find("<svg"), std::string::npos);
    EXPECT_NE(svgText.find("width=\"1920\""), std::string::npos);

    const CliOutcome pdf = Analyze({"--picture", PathOf("chart.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    EXPECT_TRUE(ReadFile(PathOf("chart.pdf")).starts_with("%PDF"));
}

TEST_F(PictureCommandTest, BadPictureOptionsGiveTheirRange) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::string png = PathOf("x.png");
    // The sizes sit just outside the limits: 99 is one below the least side and 8001 one above the
    // greatest. In "t," the trailing comma leaves an empty last entry, which is refused like the
    // unknown column x.
    const Case cases[] = {
        {{"--picture", PathOf("x.bmp")},
         "--picture must be a file name ending in .png, .svg or .pdf"},
        {{"--picture", png, "--size", "99x600"}, "each side from 100 to 8000"},
        {{"--picture", png, "--size", "800x8001"}, "each side from 100 to 8000"},
        {{"--picture", png, "--size", "800"}, "--size must be WIDTHxHEIGHT"},
        {{"--picture", png, "--display", "table"},
         "--display must be one of chart, meter, crossing"},
        {{"--picture", png, "--columns", "t,x"}, "--columns must be a comma-separated list"},
        {{"--picture", png, "--columns", "t,"}, "--columns must be a comma-separated list"},
        {{"--display", "meter"}, "--display requires --picture"},
        {{"--columns", "t"}, "--columns requires --picture"},
    };
    for (const Case& c : cases) {
        const CliOutcome outcome = Analyze(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty());
    }
    // Most cases above name this same path, so its absence shows that options are refused before a
    // picture file is created.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(PictureCommandTest, UnwritablePictureNamesTheFileAndWhy) {
    // A folder already holding the picture's name makes a path that exists but cannot be opened as
    // a file.
    std::filesystem::create_directory(PathOf("taken.png"));
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {PathOf("missing/x.png"), "does not exist"},
        {PathOf("missing/x.svg"), "does not exist"},
        {PathOf("missing/x.pdf"), "does not exist"},
        {PathOf("taken.png"), "it is a folder"},
    };
    // These options are well formed and fail only on the file system, hence exit code 1 instead of
    // 2. The single line break means the path and the reason share one line.
    for (const Case& c : cases) {
        const CliOutcome outcome = Analyze({"--picture", c.path});
        EXPECT_EQ(outcome.exitCode, 1) << c.path;
        EXPECT_NE(outcome.err.find(c.path), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(c.why), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

// A device that takes no data (a full disk) shows only when the file is flushed and closed.
TEST_F(PictureCommandTest, APictureThatCannotBeWrittenToTheEndFailsWithOneLine) {
    struct Case {
        std::string name;
        std::vector<std::string> size;
    };
    // The PNG is tried at three sizes because the amount of data decides how much is still
    // buffered when the file is closed, and so where the write error can first appear.
    const Case cases[] = {{"full.svg", {}},
                          {"full.pdf", {}},
                          {"small.png", {"--size", "100x100"}},
                          {"medium.png", {"--size", "1000x1000"}},
                          {"large.png", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        // Writes to /dev/full fail for lack of space. The link gives that device a name with the
        // extension the command requires, and removing the folder later deletes the link, not the
        // device.
        std::filesystem::create_symlink("/dev/full", path);
        std::vector<std::string> arguments = {"--picture", path};
        arguments.insert(arguments.end(), c.size.begin(), c.size.end());
        const CliOutcome outcome = Analyze(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        // Comparing the whole text, not just searching it, also rules out a second message on the
        // command's error stream.
        EXPECT_EQ(outcome.err,
                  "sonotime-cli: Cannot write \"" + path + "\": No space left on device.\n");
    }
}

TEST_F(PictureCommandTest, RecordDrawsTheLiveMeasurement) {
    // The demo source needs no input file, so the fixture's recording plays no part here.
    const CliOutcome outcome = testing::RunCliCommand(
        RunRecordCommand, {"--source", "demo", "--picture", PathOf("live.png"), "--display",
                           "crossing", "--size", "640x480", "1"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(PngSize(ReadFile(PathOf("live.png"))), (std::pair{640, 480}));
}

TEST_F(PictureCommandTest, TwoGatesAreDrawnBesideTheirPairs) {
    const CliOutcome outcome = testing::RunCliCommand(
        RunRecordCommand, {"--source", "demo", "--gates", "2", "--gate-distance", "0.5",
                           "--picture", PathOf("gates.png"), "--display", "crossing", "--size",
                           "640x480", "2.5"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The table must hold a row ending in "A to B", so the picture is checked for a run that did
    // find a pair between the two gates.
    EXPECT_NE(outcome.out.find("\tA to B\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(PngSize(ReadFile(PathOf("gates.png"))), (std::pair{640, 480}));
}

}  // namespace
}  // namespace sonotime
