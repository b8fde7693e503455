// Every sample format libsndfile reads gives the measurement its 16-bit copy gives.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "GateRecording.h"
#include "MeasurementSession.h"
#include "SimulatedGate.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// Puts sound files through the reader and checks what comes out, first as measurements and then
// sample by sample. One test reads a 16-bit gate recording, writes its samples in other formats,
// reads each copy back and runs it through a fresh engine and session, so that the passages found
// can be compared with those of the original. The other writes hashed samples and reads them back
// through buffers of differing sizes. Each test works in a temporary folder named after its
// process, so that runs side by side do not share files.
constexpr int SampleRate = 44100;

// Collects the whole file as interleaved left and right samples, up to 4410 frames per read. A
// count of 0 ends the loop, and the error text is looked at afterwards to tell the end of the file
// from a failed read. Failures are reported with EXPECT because ASSERT only works in functions
// returning void.
std::vector<std::int16_t> ReadAll(const std::string& path) {
    SoundFileReader reader;
    EXPECT_TRUE(reader.Open(path)) << path << ": " << reader.Error();
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> buffer(2 * 4410);
    while (const int frames = reader.ReadFrames(buffer)) {
        // The count is in frames of two samples: 10 frames append 20 values, and the rest of the
        // buffer is ignored.
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + 2 * frames);
    }
    EXPECT_EQ(reader.Error(), "") << path;
    return samples;
}

// The 16-bit stereo samples `source` holds, written as `format`: integer formats
// from the samples shifted to 32 bits, floating-point ones from sample / 32768, so
// that each file holds the same values as the source.
void Convert(const std::vector<std::int16_t>& source, const std::string& path, int format) {
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 2;
    info.format = format;
    // The check looks at rate and channels as well as the format, so all three are set first. A
    // failing ASSERT leaves this function only; the caller carries on.
    ASSERT_TRUE(sf_format_check(&info)) << path;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(source.size() / 2);
    const int subformat = format & SF_FORMAT_SUBMASK;
    sf_count_t written = 0;
    if (subformat == SF_FORMAT_FLOAT || subformat == SF_FORMAT_DOUBLE ||
        subformat == SF_FORMAT_VORBIS) {
        std::vector<double> values(source.begin(), source.end());
        for (double& v : values) {
            // libsndfile by default takes floating-point samples to span -1 to 1: -32768 becomes
            // -1.0 and 16384 becomes 0.5.
            v /= 32768.0;
        }
        written = sf_writef_double(file, values.data(), frames);
    } else {
        std::vector<int> values(source.begin(), source.end());
        for (int& v : values) {
            // Puts the 16 bits at the top of the int, the end libsndfile keeps when it narrows to
            // 8, 16 or 24 bits. Both extremes fit: -32768 becomes -2147483648 and 32767 becomes
            // 2147418112.
            v *= 65536;
        }
        written = sf_writef_int(file, values.data(), frames);
    }
    EXPECT_EQ(written, frames) << path;
    // Closing completes the file, so it must come before anything reads it back.
    sf_close(file);
}

struct Passage {
    double entry;
    double speed;
};

// The passages a measurement in the raw mode finds in `samples`.
std::vector<Passage> Measure(const std::vector<std::int16_t>& samples) {
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    {
        const auto lock = engine.Lock();
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        engine.distance = SimulatedGate::FlagLength;
    }
    MeasurementSession session(engine, settings);
    session.Start();
    // Two samples per frame; the last piece is cut to what remains, so the span stays inside the
    // samples.
    const std::size_t buffer = 2 * static_cast<std::size_t>(session.Run().framesPerBuffer);
    for (std::size_t at = 0; at < samples.size(); at += buffer) {
        session.ProcessBuffer(
            std::span(samples).subspan(at, std::min(buffer, samples.size() - at)));
    }
    session.Stop();
    const auto lock = engine.Lock();
    std::vector<Passage> passages;
    // Bounded by the falling crossings, so a passage still open when the samples end is left out.
    for (int k = 0; k < engine.fallingCount; ++k) {
        passages.push_back({engine.risingTimes[k], engine.speeds[k]});
    }
    return passages;
}

TEST(SampleFormatTest, EveryFormatGivesTheTableOfItsSixteenBitCopy) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-formats-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string original = (folder / "gate16.wav").string();
    ASSERT_EQ(testing::WriteGateRecording(original, 4 * SampleRate, SampleRate), "");
    const std::vector<std::int16_t> samples = ReadAll(original);
    const std::vector<Passage> expected = Measure(samples);
    // Without this, a recording with no passages would let the comparisons below succeed on empty
    // lists.
    ASSERT_GE(expected.size(), 4u);

    struct Format {
        const char* name;
        int format;
        // True where the format holds every 16-bit value exactly; this chooses between exact
        // comparison and tolerances.
        bool lossless;
    };
    const Format formats[] = {
        {"wav8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, false},
        {"wav24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
        {"wav32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, true},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
        {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, true},
        {"float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, true},
        {"gate.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"gate.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string path = (folder / f.name).string();
        Convert(samples, path, f.format);
        const std::vector<std::int16_t> read = ReadAll(path);
        ASSERT_EQ(read.size(), samples.size());
        if (f.lossless) {
            EXPECT_EQ(read, samples);
        }
        // 8 bits and Ogg Vorbis keep the signal only roughly: the times agree to the
        // table's 0.1 ms, the speeds to 0.5 %.
        const double timeTolerance = f.lossless ? 0.0 : 1e-4;
        // Relative to the expected speed: at 0.5 m/s the margin is 0.0025 m/s.
        const double speedTolerance = f.lossless ? 0.0 : 0.005;
        const std::vector<Passage> passages = Measure(read);
        // Stops on differing counts, since the loop indexes both lists with the same k.
        ASSERT_EQ(passages.size(), expected.size());
        for (std::size_t k = 0; k < passages.size(); ++k) {
            EXPECT_NEAR(passages[k].entry, expected[k].entry, timeTolerance) << k;
            EXPECT_NEAR(passages[k].speed, expected[k].speed, expected[k].speed * speedTolerance)
                << k;
        }
    }
    std::filesystem::remove_all(folder);
}

// The reader reads the file in large pieces whatever the caller's buffers: mono, stereo and
// four-channel 16-bit files, taken in buffers of every size up to beyond one piece, give
// each frame once, in order, channel 0 left and channel 1 (a mono file's channel 0) right.
TEST(SampleFormatTest, EveryBufferSizeGivesEachFrameOnce) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-pieces-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    constexpr int Frames = 100000;
    // Sample c of frame i: a hash of both, so that a frame out of place shows.
    const auto sample = [](int i, int c) {
        // Four keys per frame keep the channels apart for up to four channels. Unsigned arithmetic
        // wraps, and the upper half of the product is kept: key 0 gives 0, key 1 gives 40503,
        // stored as -25033.
        const std::uint32_t key = static_cast<std::uint32_t>(i) * 4 + static_cast<std::uint32_t>(c);
        return static_cast<std::int16_t>((key * 2654435761u) >> 16);
    };
    for (const int channels : {1, 2, 4}) {
        SCOPED_TRACE(channels);
        const std::string path = (folder / ("c" + std::to_string(channels) + ".wav")).string();
        SF_INFO info{};
        info.samplerate = SampleRate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<std::int16_t> written;
        for (int i = 0; i < Frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                written.push_back(sample(i, c));
            }
        }
        ASSERT_EQ(sf_writef_short(file, written.data(), Frames), Frames);
        sf_close(file);

        // Most sizes do not divide the file evenly: 40000 gives 40000, 40000 and 20000 frames,
        // while the last size asks for more than there is.
        for (const int buffer : {1, 441, 4410, 32767, 40000, Frames + 1}) {
            SCOPED_TRACE(buffer);
            SoundFileReader reader;
            ASSERT_TRUE(reader.Open(path)) << reader.Error();
            std::vector<std::int16_t> frames(2 * static_cast<std::size_t>(buffer));
            int at = 0;
            bool inOrder = true;
            while (const int got = reader.ReadFrames(frames)) {
                // Only the read that reaches the end of the file may return fewer frames than
                // asked for.
                ASSERT_TRUE(got == buffer || at + got == Frames) << at << " " << got;
                for (int k = 0; k < got && inOrder; ++k) {
                    inOrder = frames[2 * k] == sample(at + k, 0) &&
                              frames[2 * k + 1] == sample(at + k, channels > 1 ? 1 : 0);
                }
                ASSERT_TRUE(inOrder) << "in the frames from " << at;
                at += got;
            }
            // Catches a reader that stops early, which the checks inside the loop would not
            // notice.
            EXPECT_EQ(at, Frames);
            EXPECT_EQ(reader.Error(), "");
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sonotime
