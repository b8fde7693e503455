#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "DocumentFile.h"
#include "MeasurementEngine.h"
#include "Run.h"
#include "RunColumns.h"

namespace sonotime::testing {

namespace fs = std::filesystem;

// A folder of its own for each test, with sound files, runs and documents in it.
class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time apart, and the test name
        // keeps the tests of one program apart.
        folder = fs::temp_directory_path() /
                 ("sonotime-document-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of this name, as process numbers are
        // used again.
        fs::remove_all(folder);
        fs::create_directories(folder / "sounds");
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may take away write permission, without which the folder's entries could not be
        // removed. Both calls take an error code, so cleaning up does not throw.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // `frames` frames of noise around a square wave: little to compress, as a
    // real signal's noise is. Channel c of frame i differs between channels.
    static std::vector<std::int16_t> Samples(std::int64_t frames, int channels, unsigned seed = 1) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> noise(-3000, 3000);
        std::vector<std::int16_t> samples;
        for (std::int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // The level changes sign every 441 frames, 10 ms at 44100 Hz: frames 0 to 440 are
                // high, 441 to 881 low.
                const int level = (i / 441) % 2 == 0 ? 20000 : -20000;
                // Channel 0 swings by 20000 and channel 1 by 10000, so a mixed-up channel shows.
                // With the noise the peak is 23000, which fits 16 bits.
                samples.push_back(static_cast<std::int16_t>(level / (c + 1) + noise(random)));
            }
        }
        return samples;
    }

    fs::path WriteSound(const std::string& name, const std::vector<std::int16_t>& samples,
                        int channels, int rate, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        const fs::path path = folder / name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // The samples are interleaved and the library counts frames: 200 samples in two channels
        // are 100 frames.
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        sf_close(file);
        return path;
    }

    // Channel 0 of a sound file, as 16-bit samples.
    static std::vector<std::int16_t> ReadChannel(const fs::path& path, int channel = 0) {
        // The argument chooses the channel: 0, the default, is the left or only one, and 1 the
        // right of a stereo file.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
        // ASSERT needs a function without a return value, so the failure is recorded above and an
        // empty result returned.
        if (file == nullptr) {
            return {};
        }
        std::vector<std::int16_t> all(static_cast<std::size_t>(info.frames * info.channels));
        // Shrinks to the frames really read, so a file shorter than its header says does not end
        // in made-up zeros.
        all.resize(static_cast<std::size_t>(sf_readf_short(file, all.data(), info.frames) *
                                            info.channels));
        sf_close(file);
        std::vector<std::int16_t> picked;
        // Steps from frame to frame: channel 1 of a stereo file is at 1, 3, 5 and so on.
        for (std::size_t i = channel; i < all.size(); i += info.channels) {
            picked.push_back(all[i]);
        }
        return picked;
    }

    // A run of `seconds` of sound with `passages` passages, the last still in the
    // beam and the second's exit lost in a gap.
    sonotime::Run MakeRun(int number, double seconds, int passages, int channels = 1,
                          int rate = 44100) {
        sonotime::Run run;
        run.number = number;
        run.settings.sampleRate = rate;
        run.settings.threshold = 0.25 + number;
        run.settings.hysteresis = 0.0125;
        run.settings.flagLength = 0.022;
        run.settings.pendulum = number % 2 == 0;
        run.startTime =
            sonotime::Run::StartTime(std::chrono::milliseconds(1'797'000'000'123 + number));
        const auto frames = static_cast<std::int64_t>(seconds * rate);
        run.lengthFrames = frames;
        run.sound.file = WriteSound("run" + std::to_string(number) + ".wav",
                                    Samples(frames, channels, number), channels, rate);
        run.settings.channel = channels == 2 ? InputChannel::Right : InputChannel::Left;
        for (int k = 0; k < passages; ++k) {
            // Intervals that differ from row to row, each the time from the entry before.
            if (k == 0) {
                run.tables.entryTimes.push_back(1.0 / 3.0);
            } else {
                run.tables.intervals.push_back(0.1 + k * 1e-9);
                run.tables.entryTimes.push_back(run.tables.entryTimes.back() +
                                                run.tables.intervals.back());
            }
            if (k + 1 < passages) {
                run.tables.exitTimes.push_back(k == 1 ? MeasurementEngine::NoValue
                                                      : 0.1 * k + 0.37);
                run.tables.speeds.push_back(k == 1 ? MeasurementEngine::NoValue : 0.022 / 0.037);
            }
        }
        run.tables.pendulumMode = run.settings.pendulum;
        return run;
    }

    // The file's bytes; empty for a folder or no file.
    static std::string Bytes(const fs::path& path) {
        if (!fs::is_regular_file(path)) {
            return {};
        }
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file on
        // return.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Runs SQL on a document, as a user with sqlite3 might.
    static void Sql(const fs::path& path, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "");
        // SQLite allocates the message, so it must free it; a null pointer is allowed.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Makes a document just saved one of an older `format`: the run columns that came later go,
    // and so do the tables (varied_quantity from format 6, passage_b from format 3, gap from
    // format 2).
    static void MakeOlderFormat(const fs::path& path, int format) {
        std::string sql;
        for (const RunColumn& column : RunColumns()) {
            if (column.sinceFormat > format) {
                sql += "ALTER TABLE run DROP COLUMN " + std::string(column.name) + ";";
            }
        }
        if (format < 6) {
            sql += "DROP TABLE varied_quantity;";
        }
        if (format < 3) {
            sql += "DROP TABLE passage_b;";
        }
        if (format < 2) {
            sql += "DROP TABLE gap;";
        }
        Sql(path, sql + "PRAGMA user_version = " + std::to_string(format) + ";");
    }

    // Names in the folder (not in its subfolders) other than `expected`.
    std::vector<std::string> Strays(const std::vector<std::string>& expected) const {
        std::vector<std::string> strays;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const auto name = entry.path().filename().string();
            // Names beginning with "run" are the recordings from MakeRun and do not count.
            if (entry.is_regular_file() && name.rfind("run", 0) != 0 &&
                std::find(expected.begin(), expected.end(), name) == expected.end()) {
                strays.push_back(name);
            }
        }
        return strays;
    }

    // Runs `work` in a child process (so that one that hangs, crashes or is set up to fail alone
    // cannot take the suite with it) and returns the text it gave; the child ends within
    // `seconds` or is killed, which fails the test.
    static std::string InChild(const std::function<std::string()>& work, unsigned seconds = 60) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return "no pipe";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::alarm(seconds);
            const std::string message = work();
            const auto written = ::write(pipeEnds[1], message.data(), message.size());
            ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 3);
        }
        ::close(pipeEnds[1]);
        std::string message;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the child did not end by itself (status " << status << ")";
        return message;
    }

    fs::path folder;
};

// Equal values, NaN (an empty cell) equal to NaN.
inline bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // NaN is not equal to itself, so plain vector comparison would fail on missing values.
        // There is no tolerance: numbers must come back exactly.
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) {
            return false;
        }
    }
    return true;
}

inline void ExpectSameTables(const CrossingTables& a, const CrossingTables& b) {
    EXPECT_TRUE(SameValues(a.entryTimes, b.entryTimes));
    EXPECT_TRUE(SameValues(a.intervals, b.intervals));
    EXPECT_TRUE(SameValues(a.exitTimes, b.exitTimes));
    EXPECT_TRUE(SameValues(a.speeds, b.speeds));
    EXPECT_EQ(a.pendulumMode, b.pendulumMode);
}

}  // namespace sonotime::testing
