// Soak of the capture path: the simulated gate at 44100 Hz in the Raw mode through
// the device thread, the capture buffers and the capture thread, for ten minutes
// of sound. Every entry time the run records is checked against the same signal
// reduced straight into a second engine, with nothing in between that could lose
// or delay it. Passes when no sound was lost, every simulated passage was detected
// and no entry time is off by more than a microsecond. The program's memory (resident
// set) is noted once a second of wall time: after the first minute of sound, its
// largest after that and at the end show whether it stays flat over a long run.
//
// Usage: capture_soak [--minutes M] [--speed S] [--stall MS]
//   (defaults: 10 minutes, speed 1, no stall)
//   The default runs in real time, as a sound card delivers. A larger speed pushes
//   the same path faster and leaves the capture thread less time per buffer: there
//   sound may be lost, and the check shows whether the times after it stay true.
//   --stall holds the capture thread back for MS milliseconds every 10 s of sound,
//   as a machine that is busy elsewhere would, to show the same on purpose.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveMeasurement.h"
#include "RealtimeScheduling.h"
#include "SimulatedGate.h"
#include "SimulatedGateDevice.h"
#include "SimulatedGateFrames.h"

namespace {

using namespace sonotime;

// Entries the engine records more than this apart from the reference's are
// different passages.
constexpr double SamePassage = 0.005;   // seconds
constexpr double TimeTolerance = 1e-6;  // seconds

// Collects every entry time the engine records, including those its tables have
// dropped since: the tables keep only the newest MaxCrossings entries.
class EntryCollector {
  public:
    explicit EntryCollector(const MeasurementEngine& engine) : engine(engine) {}

    void AfterBuffer() {
        CollectNewEntries();
        ++buffers;
        // Runs on the capture thread: a pause here holds the capture back.
        if (stall.count() > 0 && buffers % BuffersBetweenStalls == 0) {
            std::this_thread::sleep_for(stall);
        }
    }

    std::vector<double> entries;
    long long buffers = 0;
    std::chrono::milliseconds stall{0};
    static constexpr long long BuffersBetweenStalls = 100;

  private:
    void CollectNewEntries() {
        const auto lock = engine.Lock();
        int first = engine.risingCount;
        while (first > 0 && engine.risingTimes[first - 1] > lastSeen) {
            --first;
        }
        for (int k = first; k < engine.risingCount; ++k) {
            entries.push_back(engine.risingTimes[k]);
        }
        if (engine.risingCount > 0) {
            lastSeen = engine.risingTimes[engine.risingCount - 1];
        }
    }

    const MeasurementEngine& engine;
    double lastSeen = -1.0;
};

// The same simulated signal, `frames` of it, reduced buffer by buffer straight into
// an engine of its own: the entry times the run should have recorded.
std::vector<double> ReferenceEntries(const AcquisitionSettings& liveSettings,
                                     const MeasurementEngine& liveEngine, std::int64_t frames) {
    AcquisitionSettings settings;
    settings.sampleRate = liveSettings.sampleRate;
    settings.processingMode = liveSettings.processingMode;
    MeasurementEngine engine(1000);
    engine.threshold = liveEngine.threshold;
    engine.hysteresis = liveEngine.hysteresis;
    engine.distance = liveEngine.distance;
    MeasurementSession session(engine, settings);
    session.Start();
    const int framesPerBuffer = session.Run().framesPerBuffer;

    EntryCollector collector(engine);
    ProduceSimulatedGate(settings, framesPerBuffer, frames,
                         [&](std::span<const std::int16_t> buffer) {
                             session.ProcessBuffer(buffer);
                             collector.AfterBuffer();
                         });
    return collector.entries;
}

struct Comparison {
    long long matched = 0;
    long long missed = 0;
    long long extra = 0;
    long long off = 0;  // matched, but more than TimeTolerance away
    double worst = 0.0;
    double firstMissed = -1.0;
    double firstOff = -1.0;
};

Comparison Compare(const std::vector<double>& reference, const std::vector<double>& recorded) {
    Comparison result;
    std::size_t r = 0;
    for (const double truth : reference) {
        while (r < recorded.size() && recorded[r] < truth - SamePassage) {
            ++result.extra;
            ++r;
        }
        if (r < recorded.size() && std::abs(recorded[r] - truth) <= SamePassage) {
            const double difference = std::abs(recorded[r] - truth);
            ++result.matched;
            result.worst = std::max(result.worst, difference);
            if (difference > TimeTolerance) {
                if (result.off++ == 0) {
                    result.firstOff = truth;
                }
            }
            ++r;
        } else if (result.missed++ == 0) {
            result.firstMissed = truth;
        }
    }
    result.extra += static_cast<long long>(recorded.size() - r);
    return result;
}

// A figure of /proc/self/status in MiB ("VmRSS", "VmHWM"), or -1 where there is none.
double StatusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024;  // given in kB
        }
    }
    return -1.0;
}

// The resident set while the run goes on.
struct MemoryWatch {
    double settled = -1.0;  // after the first minute of sound
    double largest = -1.0;  // from then on
    double last = -1.0;

    void Note(double soundSeconds) {
        last = StatusMiB("VmRSS");
        if (soundSeconds < 60) {
            return;
        }
        if (settled < 0) {
            settled = last;
        }
        largest = std::max(largest, last);
    }
};

bool RealtimeGranted() {
    bool granted = false;
    std::thread([&granted] { granted = RequestRealtimeScheduling(CaptureThreadPriority); }).join();
    return granted;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 10.0;
    double speed = 1.0;
    double stallMilliseconds = 0.0;
    // Unknown options and stray arguments are refused: a mistyped option must not start a
    // ten-minute soak.
    CLI::App app("Runs the simulated gate through the capture thread and checks every entry time.",
                 "capture_soak");
    app.add_option("--minutes", minutes, "minutes of sound (default 10)")
        ->check(CLI::Range(0.001, 100000.0));
    app.add_option("--speed", speed, "how many times faster than real time (default 1)")
        ->check(CLI::Range(0.001, 100000.0));
    app.add_option("--stall", stallMilliseconds,
                   "hold the capture thread back for MS every 10 s of sound (default 0)")
        ->type_name("MS")
        ->check(CLI::Range(0.0, 100000.0));
    CLI11_PARSE(app, argc, argv);

    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    settings.sampleRate = 44100;
    settings.processingMode = ProcessingMode::Raw;
    {
        const auto lock = engine.Lock();
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        engine.distance = SimulatedGate::FlagLength;
    }
    SimulatedGateDevice device(settings, speed);
    LiveMeasurement live(engine, settings);
    EntryCollector collector(engine);
    collector.stall = std::chrono::milliseconds(static_cast<long long>(stallMilliseconds));
    const double seconds = minutes * 60;
    const auto frameLimit = static_cast<std::int64_t>(seconds * settings.sampleRate);

    const auto start = std::chrono::steady_clock::now();
    const DeviceStatus status = live.StartMeasurement(
        device, {[&collector] { collector.AfterBuffer(); }, nullptr}, frameLimit);
    if (!status.Ok()) {
        std::fprintf(stderr, "capture_soak: %s\n", status.error.c_str());
        return 1;
    }
    const auto patience =
        std::chrono::milliseconds(static_cast<long long>(seconds * 1000 / speed)) +
        std::chrono::seconds(30);
    MemoryWatch memory;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < patience) {
        ended = live.WaitUntilEnded(std::chrono::seconds(1));
        memory.Note(static_cast<double>(live.FramesCovered()) / settings.sampleRate);
    }
    const double peak = StatusMiB("VmHWM");
    live.StopMeasurement();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const CaptureLoss loss = live.Loss();
    const std::int64_t covered = live.FramesCovered();
    const double soundSeconds = static_cast<double>(covered) / settings.sampleRate;
    const long long simulated = SimulatedGate::CompletedPassages(soundSeconds);
    const std::vector<double> reference = ReferenceEntries(settings, engine, covered);
    const Comparison comparison = Compare(reference, collector.entries);

    const RunParameters& run = live.Session().Run();
    std::printf("sound covered:      %.1f s (%lld buffers of %d frames reduced)\n", soundSeconds,
                static_cast<long long>(live.FramesReduced() / run.framesPerBuffer),
                run.framesPerBuffer);
    std::printf("wall time:          %.1f s (speed %gx real time)\n", wall, speed);
    std::printf("buffers in rotation: %d; real-time scheduling %s\n", run.captureBufferCount,
                RealtimeGranted() ? "granted" : "not granted");
    std::printf("lost:               %lld buffers (%lld frames, %s)\n",
                static_cast<long long>(loss.gaps), static_cast<long long>(loss.lostFrames),
                FormatLostDuration(loss.LostSeconds()).c_str());
    std::printf("device overflows:   %lld\n", static_cast<long long>(loss.deviceOverflows));
    std::printf("passages simulated: %lld completed, %zu entries in the reference\n", simulated,
                reference.size());
    std::printf("entries recorded:   %zu: %lld matched, %lld missed, %lld not in the reference\n",
                collector.entries.size(), comparison.matched, comparison.missed, comparison.extra);
    std::printf("entry times:        %lld off by more than 1 us; largest difference %.3g us\n",
                comparison.off, comparison.worst * 1e6);
    std::printf(
        "memory (RSS):       %.1f MiB after the first minute of sound, at most %.1f MiB "
        "after it, %.1f MiB at the end; peak (VmHWM) %.1f MiB\n",
        memory.settled, memory.largest, memory.last, peak);
    if (comparison.missed > 0) {
        std::printf("first missed entry: %.6f s\n", comparison.firstMissed);
    }
    if (comparison.off > 0) {
        std::printf("first entry off:    %.6f s\n", comparison.firstOff);
    }
    if (!live.Failure().empty()) {
        std::printf("failure:            %s\n", live.Failure().c_str());
    }
    // The reference itself must agree with the simulation: every completed passage
    // has an entry, and at most one more entry may be under way at the end.
    const bool referenceSound = static_cast<long long>(reference.size()) - simulated >= 0 &&
                                static_cast<long long>(reference.size()) - simulated <= 1;
    const bool timesTrue = comparison.off == 0 && comparison.extra == 0;
    // A stall asked for is there to lose sound: then the times must stay true.
    const bool lossAllowed = stallMilliseconds > 0;
    const bool passed = ended && live.Failure().empty() && (!loss.Any() || lossAllowed) &&
                        referenceSound && (comparison.missed == 0 || lossAllowed) && timesTrue &&
                        soundSeconds >= seconds;
    if (loss.Any()) {
        std::printf("times after the loss: %s\n", timesTrue ? "true" : "NOT true");
    }
    std::printf("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
