// Soak of the capture path: the simulated gate at 44100 Hz in the Raw mode through
// the device thread, the two capture buffers and the capture thread, for ten
// minutes of sound. Passes when no buffer overran and every simulated passage was
// detected once.
//
// Usage: capture_soak [--minutes M] [--speed S]      (defaults: 10 minutes, speed 1)
//   The default runs in real time, as a sound card delivers. A larger speed pushes
//   the same path faster and leaves the capture thread less of a buffer's time:
//   10 ms instead of 100 ms at speed 10. There an ordinary, not real-time, thread on
//   a busy two-core virtual machine now and then misses its turn in a ten-minute run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LiveMeasurement.h"
#include "SimulatedGate.h"
#include "SimulatedGateDevice.h"

namespace {

using namespace sonotime;

// Counts the passages the engine completes, including those its tables have
// dropped: the tables keep only the newest MaxCrossings entries.
class PassageCounter {
  public:
    explicit PassageCounter(const MeasurementEngine& engine) : engine(engine) {}

    void AfterBuffer() {
        const auto lock = engine.Lock();
        for (int k = engine.fallingCount - 1; k >= 0 && engine.fallingTimes[k] > lastSeen; --k) {
            ++passages;
        }
        if (engine.fallingCount > 0) {
            lastSeen = engine.fallingTimes[engine.fallingCount - 1];
        }
        ++buffers;
    }

    long long passages = 0;
    long long buffers = 0;

  private:
    const MeasurementEngine& engine;
    double lastSeen = -1.0;
};

}  // namespace

int main(int argc, char** argv) {
    double minutes = 10.0;
    double speed = 1.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0) {
            minutes = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--speed") == 0) {
            speed = std::atof(argv[i + 1]);
        }
    }
    if (minutes <= 0 || speed <= 0) {
        std::fprintf(stderr, "usage: capture_soak [--minutes M] [--speed S]\n");
        return 2;
    }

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
    PassageCounter counter(engine);
    const double seconds = minutes * 60;
    const auto frameLimit = static_cast<std::int64_t>(seconds * settings.sampleRate);

    const auto start = std::chrono::steady_clock::now();
    const DeviceStatus status =
        live.StartMeasurement(device, {[&counter] { counter.AfterBuffer(); }, nullptr}, frameLimit);
    if (!status.Ok()) {
        std::fprintf(stderr, "capture_soak: %s\n", status.error.c_str());
        return 1;
    }
    const auto patience =
        std::chrono::milliseconds(static_cast<long long>(seconds * 1000 / speed)) +
        std::chrono::seconds(30);
    const bool ended = live.WaitUntilEnded(patience);
    live.StopMeasurement();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double soundSeconds = static_cast<double>(live.FramesReduced()) / settings.sampleRate;
    const long long expected = SimulatedGate::CompletedPassages(soundSeconds);
    std::printf("sound reduced:      %.1f s (%lld buffers of %d frames)\n", soundSeconds,
                counter.buffers, live.Session().Run().framesPerBuffer);
    std::printf("wall time:          %.1f s (speed %.0fx real time)\n", wall, speed);
    std::printf("overruns:           %lld (%lld frames lost)\n",
                static_cast<long long>(live.Overruns()), static_cast<long long>(live.LostFrames()));
    std::printf("passages detected:  %lld\n", counter.passages);
    std::printf("passages simulated: %lld\n", expected);
    if (!live.Failure().empty()) {
        std::printf("failure:            %s\n", live.Failure().c_str());
    }
    const bool passed = ended && live.Failure().empty() && live.Overruns() == 0 &&
                        counter.passages == expected && soundSeconds >= seconds;
    std::printf("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
