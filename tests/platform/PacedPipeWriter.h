#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace sonotime::testing {

// Feeds a pipe source frames at exactly `rate` × (1 + `offsetPpm` / 10^6) frames per second of
// the monotonic clock, a millisecond's worth at a time: the pipe source then is a sound card
// whose true rate is known. The left channel carries a little noise; the right one, with
// `pulses`, a 1 PPS pulse (a tenth of a second at half scale) rising at frame round(k × true
// rate) of each second k.
class PacedPipeWriter {
  public:
    PacedPipeWriter() = default;
    ~PacedPipeWriter() { Stop(); }
    PacedPipeWriter(const PacedPipeWriter&) = delete;
    PacedPipeWriter& operator=(const PacedPipeWriter&) = delete;

    // Opens the pipe and starts writing; false with the reason in Error() when it cannot.
    bool Start(const std::string& pipePath, int rate, double offsetPpm, bool pulses = false);
    // Stops writing (before the server that reads the pipe goes away).
    void Stop();

    // Sets a pause (nothing written for `seconds`, then the frames due are written at once),
    // or, with `lose`, frames dropped: the next `seconds` of frames are never written.
    void Pause(double seconds, bool lose);
    const std::string& Error() const { return error; }

  private:
    void Run();

    int fd = -1;
    double trueRate = 0.0;
    bool withPulses = false;
    std::string error;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> pauseNanos{0};
    std::atomic<bool> pauseLoses{false};
};

}  // namespace sonotime::testing
