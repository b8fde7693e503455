// The reduced values kept in a scratch file read back as the values kept in memory, to the
// last bit (values, blocks' ranges, clock, and the tables the detector finds in them), and a
// scratch folder that fails keeps them in memory instead, with the reason.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "MeasurementEngine.h"
#include "ReducedSound.h"
#include "RunSettings.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Stereo frames of a gate on the left channel: a 1002 Hz carrier with noise, whose amplitude
// drops while the beam is blocked (every 0.37 s for 0.12 s) on a level that steps up: every
// mode finds passages in it.
ReducedSound::ReadFrames GateSound(std::int64_t frames) {
    return [frames, done = std::int64_t{0},
            random = std::mt19937(7)](std::span<std::int16_t> interleaved) mutable {
        std::normal_distribution<double> noise(0.0, 300.0);
        const auto count = std::min<std::int64_t>(std::ssize(interleaved) / 2, frames - done);
        for (std::int64_t k = 0; k < count; ++k, ++done) {
            const bool dark = done % 16317 > 11025;
            const double carrier =
                (dark ? 2000.0 : 9000.0) * std::sin(2 * std::numbers::pi * 1002 * done / 44100.0);
            interleaved[2 * k] =
                static_cast<std::int16_t>((dark ? 12000.0 : 0.0) + carrier + noise(random));
            interleaved[2 * k + 1] = 0;
        }
        return static_cast<int>(count);
    };
}

class ReducedValuesOnDiskTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    static RunSettings Settings(ProcessingMode mode) {
        RunSettings settings;
        settings.processingMode = mode;
        settings.threshold = mode == ProcessingMode::Raw ? 0.25 : 0.1;
        return settings;
    }

    // Reduces the sound into `into`, its values kept in `scratch` (empty: in memory).
    static void Reduce(ReducedSound& into, const RunSettings& settings, const std::string& scratch,
                       std::span<const SoundGap> gaps = {}) {
        into.KeepValuesIn(scratch);
        ASSERT_EQ(into.Reduce(settings, GateSound(Frames), {}, Frames, gaps),
                  ReducedSound::Outcome::Done);
    }

    static void ExpectSame(ReducedSound& memory, ReducedSound& disk, RunSettings settings) {
        memory.Values().SetRawSign(1.0);
        disk.Values().SetRawSign(1.0);
        const ReducedValues& a = memory.Values();
        const ReducedValues& b = disk.Values();
        ASSERT_EQ(a.Count(), b.Count());
        ASSERT_GT(a.Count(), 0);
        ASSERT_EQ(a.Extremes().Blocks(), b.Extremes().Blocks());
        for (std::int64_t block = 0; block < a.Extremes().Blocks(); ++block) {
            ASSERT_TRUE(SameBits(a.Extremes().Min(block), b.Extremes().Min(block))) << block;
            ASSERT_TRUE(SameBits(a.Extremes().Max(block), b.Extremes().Max(block))) << block;
        }
        std::vector<double> passed;
        b.ForEachValue([&](double v) { passed.push_back(v); });
        ASSERT_EQ(std::ssize(passed), a.Count());
        for (std::int64_t i = 0; i < a.Count(); ++i) {
            ASSERT_TRUE(SameBits(a.Value(i), b.Value(i))) << i;
            ASSERT_TRUE(SameBits(a.Value(i), passed[static_cast<std::size_t>(i)])) << i;
        }
        for (std::int64_t ticks = 0; ticks + MeasurementEngine::DiscardedValues < a.Count();
             ticks += 97) {
            ASSERT_TRUE(SameBits(a.ClockAt(ticks), b.ClockAt(ticks))) << ticks;
        }
        // Both signs of raw values, through the detector (in the block modes the sign is the
        // reduction's).
        const std::vector<bool> inverts = settings.processingMode == ProcessingMode::Raw
                                              ? std::vector<bool>{false, true}
                                              : std::vector<bool>{false};
        for (const bool invert : inverts) {
            settings.invert = invert;
            settings.threshold = invert ? -settings.threshold : settings.threshold;
            MeasurementEngine fromMemory(1000);
            MeasurementEngine fromDisk(1000);
            memory.Detect(settings, fromMemory);
            disk.Detect(settings, fromDisk);
            ASSERT_GT(fromMemory.risingCount, 10);
            ASSERT_EQ(fromMemory.risingCount, fromDisk.risingCount);
            ASSERT_EQ(fromMemory.fallingCount, fromDisk.fallingCount);
            for (int i = 0; i < fromMemory.risingCount; ++i) {
                ASSERT_TRUE(SameBits(fromMemory.risingTimes[i], fromDisk.risingTimes[i]));
            }
            for (int i = 0; i < fromMemory.fallingCount; ++i) {
                ASSERT_TRUE(SameBits(fromMemory.fallingTimes[i], fromDisk.fallingTimes[i]));
            }
            ASSERT_TRUE(SameBits(fromMemory.currentTime, fromDisk.currentTime));
        }
    }

    // Enough sound for several of the store's writes in raw mode, and one and a bit in the
    // block modes.
    static constexpr std::int64_t Frames = 3'100'000;
    const std::string folder =
        (fs::temp_directory_path() / ("sonotime-values-" + std::to_string(::getpid()))).string();
};

TEST_F(ReducedValuesOnDiskTest, ValuesOnDiskReadAsValuesInMemory) {
    const SoundGap gap{1'500'000, 4410};
    for (const ProcessingMode mode : {ProcessingMode::Raw, ProcessingMode::Average}) {
        for (const bool gapped : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << static_cast<int>(mode) << ", gap " << gapped);
            const std::span<const SoundGap> gaps =
                gapped ? std::span<const SoundGap>(&gap, 1) : std::span<const SoundGap>();
            ReducedSound memory;
            ReducedSound disk;
            Reduce(memory, Settings(mode), "", gaps);
            Reduce(disk, Settings(mode), folder, gaps);
            EXPECT_FALSE(memory.Values().OnDisk());
            EXPECT_TRUE(disk.Values().OnDisk());
            EXPECT_EQ(disk.StoreNote(), "");
            ExpectSame(memory, disk, Settings(mode));
            // The file has no name: nothing is left in the folder, whatever ends the program.
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
}

TEST_F(ReducedValuesOnDiskTest, AFolderThatFailsKeepsTheValuesInMemoryAndSaysWhy) {
    const RunSettings settings = Settings(ProcessingMode::Raw);
    ReducedSound memory;
    Reduce(memory, settings, "");

    ReducedSound noFolder;
    Reduce(noFolder, settings, folder + "/gone");
    EXPECT_FALSE(noFolder.Values().OnDisk());
    EXPECT_NE(noFolder.StoreNote().find("no file can be made in " + folder + "/gone"),
              std::string::npos)
        << noFolder.StoreNote();
    ExpectSame(memory, noFolder, settings);

    // The disk fills after two of the store's writes (a file size limit fails a write as a
    // full disk does): what was written is read back and the rest stays in memory.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 300'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ReducedSound full;
    Reduce(full, settings, folder);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_FALSE(full.Values().OnDisk());
    EXPECT_NE(full.StoreNote().find("their file in " + folder + " cannot be written"),
              std::string::npos)
        << full.StoreNote();
    ExpectSame(memory, full, settings);
}

}  // namespace
}  // namespace sonotime
