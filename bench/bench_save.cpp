// Saving a document that holds one run of an hour at 44100 Hz (its kept sound a 16-bit stereo
// WAV, as a live run leaves it). Each figure is the time of DocumentFile::Save until the file is
// in place.
//
//  - EncodedAtSave: the run's sound is encoded into FLAC by the save and checked to decode, as
//    every save did before the sound was encoded in the background.
//  - EncodedBefore: the run's FLAC was made before (BackgroundEncoding): the save copies it.
//  - Encoding: the background encoding itself (FLAC and its check), which a save right after
//    the run's end waits for.
//
// Two sounds: "noisy" (a gate every 2 s over noise of 300 steps, the worst a classroom gives)
// and "quiet" (noise of 3 steps).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <semaphore>
#include <string>
#include <vector>

#include "BackgroundEncoding.h"
#include "DocumentFile.h"

namespace {

using namespace sonotime;
namespace fs = std::filesystem;

constexpr int Seconds = 3600;
constexpr int SampleRate = 44100;

// A folder of the benchmark's own, removed when the program ends.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("sonotime-bench-save-" + std::to_string(getpid()));
    BenchFolder() { fs::create_directories(path); }
    ~BenchFolder() { fs::remove_all(path); }
};

const fs::path& Folder() {
    static const BenchFolder folder;
    return folder.path;
}

// The hour as a run's kept sound: the gate on the left, the right channel silent.
fs::path HourOfSound(bool noisy) {
    const fs::path path = Folder() / (noisy ? "noisy.wav" : "quiet.wav");
    if (fs::exists(path)) {
        return path;
    }
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, noisy ? 300.0 : 3.0);
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<std::int16_t> frames(2 * SampleRate);
    for (int second = 0; second < Seconds; ++second) {
        for (int i = 0; i < SampleRate; ++i) {
            const bool dark = second % 2 == 1 && i < SampleRate / 20;
            frames[2 * i] =
                static_cast<std::int16_t>(std::lrint((dark ? 16000.0 : 1500.0) + noise(random)));
            frames[2 * i + 1] = 0;
        }
        sf_writef_short(file, frames.data(), SampleRate);
    }
    sf_close(file);
    return path;
}

Run HourRun(bool noisy) {
    Run run;
    run.number = 1;
    run.settings = RunSettings::Defaults();
    run.settings.sampleRate = SampleRate;
    run.lengthFrames = std::int64_t{Seconds} * SampleRate;
    run.sound.file = HourOfSound(noisy);
    run.sound.frames = run.lengthFrames;
    return run;
}

void SaveOnce(benchmark::State& state, const Run& run) {
    const fs::path document = Folder() / "hour.sonotime";
    for (auto _ : state) {
        if (const std::string error = DocumentFile::Save(document, std::span<const Run>(&run, 1));
            !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(document)) / 1e6;
}

void EncodedAtSave(benchmark::State& state) {
    SaveOnce(state, HourRun(state.range(0) != 0));
}

void EncodedBefore(benchmark::State& state) {
    Run run = HourRun(state.range(0) != 0);
    std::counting_semaphore<> turns(1);
    const BackgroundEncoding encoding(run, Folder(), turns);
    encoding.WaitFor(std::chrono::hours(1));
    run.sound.encoded = encoding.Result();
    SaveOnce(state, run);
}

void Encoding(benchmark::State& state) {
    const Run run = HourRun(state.range(0) != 0);
    std::counting_semaphore<> turns(1);
    for (auto _ : state) {
        const BackgroundEncoding encoding(run, Folder(), turns);
        encoding.WaitFor(std::chrono::hours(1));
        if (encoding.Now() != BackgroundEncoding::State::Done) {
            state.SkipWithError(encoding.Error().c_str());
            break;
        }
    }
}

}  // namespace

BENCHMARK(EncodedAtSave)
    ->ArgName("noisy")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(EncodedBefore)
    ->ArgName("noisy")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Encoding)->ArgName("noisy")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
