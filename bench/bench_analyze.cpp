// `sonotime-cli analyze --table mean` of a 10-minute recording, the whole path from the file
// to the tables: read, reduced, detected, the table written (to /dev/null). "realtime" is the
// multiple of real time: seconds of sound analysed per second.
//
//  - Analyze/<mode>: a 16-bit stereo WAV of the simulated gate, its sound made for the mode,
//    as Sonotime keeps its runs and most sound cards record.
//  - Analyze24Bit/<mode>: the same sound as a 24-bit WAV, whose samples are converted on the
//    way in.
//
// A slowdown anywhere on the path (reading, reduction, detector, tables) shows here.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AcquisitionSettings.h"
#include "AnalyzeCommand.h"
#include "RunParameters.h"
#include "SimulatedGateFrames.h"

namespace {

using namespace sonotime;

constexpr int Seconds = 600;
constexpr int SampleRate = 44100;

const char* ModeName(ProcessingMode mode) {
    switch (mode) {
        case ProcessingMode::Average:
            return "average";
        case ProcessingMode::FourierAmplitude:
            return "fourier";
        case ProcessingMode::FmDemodulation:
            return "fm";
        default:
            return "raw";
    }
}

// The detector's options that find the simulated gate's passages in the values of `mode`.
std::vector<std::string> DetectorOptions(ProcessingMode mode) {
    switch (mode) {
        case ProcessingMode::FourierAmplitude:
            // A blocked beam weakens the carrier: inverted, it reads high.
            return {"--invert", "--threshold", "0.85", "--hysteresis", "0.02"};
        case ProcessingMode::FmDemodulation:
            return {"--threshold", "5000", "--hysteresis", "100"};  // 4 kHz free, 6 kHz blocked
        default:
            return {"--threshold", "0.1", "--hysteresis", "0.01"};
    }
}

// The recordings, each written once when first asked for and removed when the program ends.
class Recordings {
  public:
    ~Recordings() {
        for (const auto& [key, path] : paths) {
            std::filesystem::remove(path);
        }
    }

    const std::string& For(ProcessingMode mode, int subformat) {
        const auto key = std::make_pair(mode, subformat);
        if (const auto found = paths.find(key); found != paths.end()) {
            return found->second;
        }
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("sonotime-bench-analyze-" + std::to_string(getpid()) + "-" +
                                   ModeName(mode) + "-" + std::to_string(subformat) + ".wav"))
                                     .string();
        Write(path, mode, subformat);
        return paths.emplace(key, path).first->second;
    }

  private:
    static void Write(const std::string& path, ProcessingMode mode, int subformat) {
        AcquisitionSettings settings;
        settings.processingMode = mode;
        SF_INFO info{};
        info.samplerate = SampleRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | subformat;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::abort();
        }
        const int framesPerBuffer = RunParameters::From(settings).framesPerBuffer;
        ProduceSimulatedGate(settings, framesPerBuffer, std::int64_t{Seconds} * SampleRate,
                             [file](std::span<const std::int16_t> frames) {
                                 sf_writef_short(file, frames.data(),
                                                 static_cast<sf_count_t>(frames.size() / 2));
                             });
        sf_close(file);
    }

    std::map<std::pair<ProcessingMode, int>, std::string> paths;
};

Recordings& TheRecordings() {
    static Recordings recordings;
    return recordings;
}

// The rows of the crossings table the analysis gives (it holds the newest 300 passages): shows
// that the detector found the gate.
std::int64_t CrossingRows(std::vector<std::string> arguments) {
    arguments[arguments.size() - 2] = "crossings";
    std::FILE* table = std::tmpfile();
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    RunAnalyzeCommand(arguments, table, nowhere);
    std::fclose(nowhere);
    std::rewind(table);
    std::int64_t lines = 0;
    for (int c = std::fgetc(table); c != EOF; c = std::fgetc(table)) {
        lines += c == '\n';
    }
    std::fclose(table);
    return lines - 1;
}

void Analyze(benchmark::State& state, int subformat) {
    const auto mode = static_cast<ProcessingMode>(state.range(0));
    const std::string& path = TheRecordings().For(mode, subformat);  // before the clock runs
    std::vector<std::string> arguments = DetectorOptions(mode);
    arguments.insert(arguments.end(), {"--mode", ModeName(mode), "--table", "mean", path});
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        if (RunAnalyzeCommand(arguments, nowhere, nowhere) != 0) {
            std::abort();
        }
    }
    std::fclose(nowhere);
    state.counters["rows"] = static_cast<double>(CrossingRows(arguments));
    state.counters["realtime"] =
        benchmark::Counter(Seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Analyze(benchmark::State& state) {
    Analyze(state, SF_FORMAT_PCM_16);
}

void BM_Analyze24Bit(benchmark::State& state) {
    Analyze(state, SF_FORMAT_PCM_24);
}

void EveryMode(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("mode");
    for (const ProcessingMode mode :
         {ProcessingMode::Raw, ProcessingMode::Average, ProcessingMode::FourierAmplitude,
          ProcessingMode::FmDemodulation}) {
        benchmark->Arg(static_cast<int>(mode));
    }
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Analyze)->Apply(EveryMode);
BENCHMARK(BM_Analyze24Bit)->Apply(EveryMode);

}  // namespace

BENCHMARK_MAIN();
