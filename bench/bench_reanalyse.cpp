// A kept run of 10 minutes at 44100 Hz analysed again, as the window does when a
// setting that decides its tables changes while the run is shown. Each figure is
// the time until the engine holds the new tables.
//
//  - BandChange: threshold or hysteresis changed in raw mode; the reduced values
//    are kept, so only the detector runs again. Its arguments: the run's minutes (10,
//    or an hour), and where the values are kept (0: in memory, 1: in a scratch file,
//    as the window keeps them).
//  - Reduction/<mode>: the sound is read from its WAV file and reduced again (a
//    change of processing mode, decimation or averages), then detected.
//  - OneByOne: the reduced values fed to the engine one by one, as a live run and
//    `analyze` do; what a band change would cost without the fast detector.
//
// The run: a gate every 2 seconds (300 passages, as many as the tables hold),
// dark for 50 ms, with noise on both levels; in raw mode the recording's samples.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "MeasurementEngine.h"
#include "MeasurementSession.h"
#include "ReducedSound.h"
#include "RunSettings.h"
#include "SoundFileReader.h"

namespace {

using namespace sonotime;

constexpr int Seconds = 600;
constexpr int SampleRate = 44100;

// The run's sound as its kept file: a 16-bit stereo WAV, written once and removed
// when the program ends.
struct RunSound {
    std::string path;
    ~RunSound() { std::filesystem::remove(path); }
};

// The left channel carries the run; the right one the same signal inverted.
RunSound WriteRunSound(int seconds) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("sonotime-bench-reanalyse-" + std::to_string(getpid()) + "-" +
                               std::to_string(seconds) + ".wav"))
                                 .string();
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 400.0);
    const std::int64_t frames = std::int64_t{seconds} * SampleRate;
    constexpr std::int64_t Chunk = 1 << 16;  // an hour is 635 MB: written a piece at a time
    std::vector<std::int16_t> interleaved(2 * Chunk);
    for (std::int64_t start = 0; start < frames; start += Chunk) {
        const std::int64_t count = std::min(Chunk, frames - start);
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t inCycle = (start + k) % (2 * SampleRate);
            const bool dark = inCycle >= SampleRate && inCycle < SampleRate + SampleRate / 20;
            const auto left = static_cast<std::int16_t>((dark ? 16000.0 : 1500.0) + noise(random));
            interleaved[2 * k] = left;
            interleaved[2 * k + 1] = static_cast<std::int16_t>(-left);
        }
        sf_writef_short(file, interleaved.data(), static_cast<sf_count_t>(count));
    }
    sf_close(file);
    return RunSound{path};  // made in place: no copy removes the file early
}

const std::string& RunSoundFile(int seconds = Seconds) {
    if (seconds == Seconds) {
        static const RunSound tenMinutes = WriteRunSound(Seconds);
        return tenMinutes.path;
    }
    static const RunSound hour = WriteRunSound(3600);
    return hour.path;
}

// Where the values are kept in a scratch file, as in the window's cache folder.
const std::string& ScratchFolder() {
    struct Folder {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("sonotime-bench-reanalyse-" + std::to_string(getpid())))
                               .string();
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static const Folder folder;
    return folder.path;
}

void Reduce(ReducedSound& reanalysis, const RunSettings& settings,
            std::span<const SoundGap> gaps = {}, int seconds = Seconds) {
    SoundFileReader reader;
    if (!reader.Open(RunSoundFile(seconds)) ||
        reanalysis.Reduce(settings, ReducedSound::FramesOf(reader), {}, reader.Frames(), gaps) !=
            ReducedSound::Outcome::Done) {
        std::abort();
    }
}

void SetBand(RunSettings& settings, double threshold, double hysteresis) {
    settings.threshold = threshold;
    settings.hysteresis = hysteresis;
    settings.flagLength = 0.022;
}

// Threshold and hysteresis changes on one run, reduced once: only detection runs again.
void BandChanges(benchmark::State& state, std::span<const SoundGap> gaps, int seconds = Seconds,
                 bool onDisk = false) {
    RunSettings settings;
    MeasurementEngine engine(1000);
    ReducedSound reanalysis;
    if (onDisk) {
        reanalysis.KeepValuesIn(ScratchFolder());
    }
    Reduce(reanalysis, settings, gaps, seconds);
    int change = 0;
    for (auto _ : state) {
        ++change;
        SetBand(settings, change % 2 == 0 ? 0.25 : 0.3, change % 3 == 0 ? 0.01 : 0.02);
        reanalysis.Detect(settings, engine);
        benchmark::DoNotOptimize(engine.risingCount);
    }
    state.counters["passages"] = engine.risingCount;
}

void BM_BandChange(benchmark::State& state) {
    BandChanges(state, {}, static_cast<int>(state.range(0)) * 60, state.range(1) != 0);
}
BENCHMARK(BM_BandChange)
    ->ArgNames({"minutes", "disk"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A run that lost sound once, in its middle: the detector goes over the values on either side of
// the gap.
void BM_BandChangeWithGap(benchmark::State& state) {
    const SoundGap gap{std::int64_t{SampleRate} * 300, SampleRate / 10};
    BandChanges(state, {&gap, 1});
}
BENCHMARK(BM_BandChangeWithGap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reduction(benchmark::State& state) {
    RunSettings settings;
    settings.processingMode = static_cast<ProcessingMode>(state.range(0));
    settings.decimation = static_cast<std::int32_t>(state.range(1));
    MeasurementEngine engine(1000);
    SetBand(settings, settings.processingMode == ProcessingMode::Raw ? 0.25 : 0.15, 0.01);
    ReducedSound reanalysis;
    RunSoundFile();  // written before the clock runs
    for (auto _ : state) {
        Reduce(reanalysis, settings);
        reanalysis.Detect(settings, engine);
        benchmark::DoNotOptimize(engine.risingCount);
    }
    state.counters["passages"] = engine.risingCount;
}
BENCHMARK(BM_Reduction)
    ->ArgNames({"mode", "decimation"})
    ->Args({static_cast<int>(ProcessingMode::Raw), 44})
    ->Args({static_cast<int>(ProcessingMode::Average), 44})
    ->Args({static_cast<int>(ProcessingMode::Average), 40})
    ->Args({static_cast<int>(ProcessingMode::FourierAmplitude), 44})
    ->Args({static_cast<int>(ProcessingMode::FmDemodulation), 44})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OneByOne(benchmark::State& state) {
    RunSettings settings;
    MeasurementEngine engine(1000);
    ReducedSound reanalysis;
    Reduce(reanalysis, settings);
    const ReducedValues& values = reanalysis.Values();
    const RunParameters run = RunParameters::From(settings);
    int change = 0;
    for (auto _ : state) {
        ++change;
        SetBand(settings, change % 2 == 0 ? 0.25 : 0.3, 0.01);
        const auto lock = engine.Lock();
        engine.SetDetector(settings.Detector());
        MeasurementSession::PrepareEngine(engine, run);
        for (std::int64_t i = 0; i < values.Count(); ++i) {
            engine.AddValue(values.Value(i));
        }
        benchmark::DoNotOptimize(engine.risingCount);
    }
}
BENCHMARK(BM_OneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
