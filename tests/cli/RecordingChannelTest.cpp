// A gate on the right channel of a stereo recording, read as `analyze` reads a
// recording, with the right channel chosen.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <vector>

#include "CrossingTables.h"
#include "MeasurementSession.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// A gate's level at 44100 Hz: 0.05 of full scale, rising over 20 frames to 0.6
// while the beam is blocked (`dark` frames from each entry), with a little noise.
std::vector<std::int16_t> GateLevels(int frames, const std::vector<int>& entries, int dark,
                                     unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> hiss(-0.002, 0.002);
    std::vector<std::int16_t> samples(frames);
    for (int i = 0; i < frames; ++i) {
        double cover = 0.0;
        for (int entry : entries) {
            const double in = (i - entry) / 20.0;
            const double out = (entry + dark - i) / 20.0;
            cover = std::max(cover, std::clamp(std::min(in, out), 0.0, 1.0));
        }
        samples[i] =
            static_cast<std::int16_t>(std::lround((0.05 + 0.55 * cover + hiss(random)) * 32768));
    }
    return samples;
}

void WriteWav(const std::string& path, const std::vector<std::vector<std::int16_t>>& channels) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<std::int16_t> interleaved;
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        for (const auto& channel : channels) {
            interleaved.push_back(channel[i]);
        }
    }
    sf_writef_short(file, interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
    sf_close(file);
}

// The recording's tables, its gate read from `channel`.
CrossingTables Analyze(const std::string& path, InputChannel channel) {
    SoundFileReader reader;
    EXPECT_TRUE(reader.Open(path)) << reader.Error();
    MeasurementEngine engine(1000);
    engine.threshold = 0.3;
    engine.hysteresis = 0.01;
    engine.distance = 0.022;
    AcquisitionSettings settings;
    settings.channel = channel;
    MeasurementSession session(engine, settings);
    session.Start();
    std::vector<std::int16_t> buffer(2 * session.Run().framesPerBuffer);
    while (const int frames = reader.ReadFrames(buffer)) {
        session.ProcessBuffer(std::span(buffer).first(2 * static_cast<std::size_t>(frames)));
    }
    session.Stop();
    return CrossingTables::ReadFrom(engine);
}

TEST(RecordingChannelTest, AGateOnTheRightChannelGivesTheTableOfItsMonoCopy) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sonotime-channel-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string stereo = (folder / "right.wav").string();
    const std::string mono = (folder / "mono.wav").string();
    const auto gate = GateLevels(60000, {5000, 21011, 40333}, 2203, 1);
    // The left channel holds another gate with other passages.
    WriteWav(stereo, {GateLevels(60000, {9000, 30000}, 4000, 2), gate});
    WriteWav(mono, {gate});

    const CrossingTables fromMono = Analyze(mono, InputChannel::Left);
    const CrossingTables fromRight = Analyze(stereo, InputChannel::Right);
    ASSERT_EQ(fromMono.entryTimes.size(), 3u);
    EXPECT_EQ(fromRight.entryTimes, fromMono.entryTimes);
    EXPECT_EQ(fromRight.intervals, fromMono.intervals);
    EXPECT_EQ(fromRight.exitTimes, fromMono.exitTimes);
    EXPECT_EQ(fromRight.speeds, fromMono.speeds);
    // The default stays the left channel.
    EXPECT_EQ(Analyze(stereo, AcquisitionSettings().channel).entryTimes.size(), 2u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sonotime
