// Makes the long fixtures the window's memory is measured with (scripts/measure-memory.sh):
//   long_fixture wav FILE SECONDS          a 16-bit stereo WAV at 44100 Hz of a gate passed
//                                          every 2 s, dark for 50 ms, with noise on both levels
//   long_fixture document FILE WAV RUNS    a document of RUNS runs, each with the WAV's sound
// They are made on the fly and never kept in the repository: an hour of sound is 635 MB.
#include <sndfile.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DocumentFile.h"
#include "SoundFileReader.h"

namespace {

using namespace sonotime;

constexpr int SampleRate = 44100;

int WriteWav(const std::string& path, double seconds) {
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "long_fixture: cannot write %s: %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return 1;
    }
    const auto frames = static_cast<std::int64_t>(seconds * SampleRate);
    constexpr std::int64_t Chunk = 1 << 16;
    std::vector<std::int16_t> buffer(2 * Chunk);
    std::uint32_t noise = 12345;  // a cheap generator: an hour is 159 million frames
    for (std::int64_t start = 0; start < frames; start += Chunk) {
        const std::int64_t count = std::min(Chunk, frames - start);
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t inCycle = (start + k) % (2 * SampleRate);
            const bool dark = inCycle >= SampleRate && inCycle < SampleRate + SampleRate / 20;
            noise = noise * 1664525u + 1013904223u;
            const int jitter = static_cast<int>(noise >> 22) - 512;
            const auto left = static_cast<std::int16_t>((dark ? 16000 : 1500) + jitter);
            buffer[2 * k] = left;
            buffer[2 * k + 1] = static_cast<std::int16_t>(-left);
        }
        if (sf_writef_short(file, buffer.data(), count) != count) {
            std::fprintf(stderr, "long_fixture: cannot write %s: %s\n", path.c_str(),
                         sf_strerror(file));
            sf_close(file);
            return 1;
        }
    }
    sf_close(file);
    return 0;
}

int WriteDocument(const std::string& path, const std::string& wav, int runCount) {
    SoundFileReader reader;
    if (!reader.Open(wav)) {
        std::fprintf(stderr, "long_fixture: cannot read %s: %s\n", wav.c_str(),
                     reader.Error().c_str());
        return 1;
    }
    std::vector<Run> runs(static_cast<std::size_t>(runCount));
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    for (int k = 0; k < runCount; ++k) {
        Run& run = runs[static_cast<std::size_t>(k)];
        run.number = k + 1;
        run.settings.sampleRate = reader.SampleRate();
        run.startTime = Run::StartTime(now.time_since_epoch()) + std::chrono::hours(k);
        run.lengthFrames = reader.Frames();
        run.sound.file = wav;
        run.sound.frames = reader.Frames();
    }
    if (const std::string error = DocumentFile::Save(path, runs); !error.empty()) {
        std::fprintf(stderr, "long_fixture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes the long fixtures of the memory measurement"};
    app.require_subcommand(1);
    std::string file;
    double seconds = 0;
    CLI::App* wav = app.add_subcommand("wav", "a WAV of a gate passed every 2 s");
    wav->add_option("FILE", file)->required();
    wav->add_option("SECONDS", seconds)->required()->check(CLI::Range(1.0, 86400.0));
    std::string sound;
    int runs = 0;
    CLI::App* document = app.add_subcommand("document", "a document of runs of one sound");
    document->add_option("FILE", file)->required();
    document->add_option("WAV", sound)->required();
    document->add_option("RUNS", runs)->required()->check(CLI::Range(1, 100));
    CLI11_PARSE(app, argc, argv);
    return wav->parsed() ? WriteWav(file, seconds) : WriteDocument(file, sound, runs);
}
