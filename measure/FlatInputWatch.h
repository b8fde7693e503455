#pragma once

#include <atomic>
#include <cstdint>
#include <span>

namespace sonotime {

// Notices an input that has gone perfectly flat, every sample of every channel the
// same value, as a sound server's null device delivers once the input is unplugged
// or the stream has been moved away from it. A real input always carries some
// noise. Take runs on the capture thread and allocates nothing; the answers may be
// read from any thread.
class FlatInputWatch {
  public:
    static constexpr int NoticeSeconds = 5;
    // What the window and `record` say when it happens.
    static constexpr const char* Notice = "no signal from the input for 5 s";

    // A new run at `sampleRate` frames a second: nothing flat so far.
    void Start(std::int32_t sampleRate);
    // The next interleaved stereo frames of the run.
    void Take(std::span<const std::int16_t> interleavedFrames);

    // The input has been flat for NoticeSeconds or more up to now.
    bool FlatNow() const { return flatNow.load(std::memory_order_relaxed); }
    // It was, at some time since the start.
    bool WasFlat() const { return wasFlat.load(std::memory_order_relaxed); }

  private:
    std::int64_t noticeFrames = 0;
    std::int64_t flatFrames = 0;  // frames in a row whose samples all equal `flatValue`
    std::int16_t flatValue = 0;
    std::atomic<bool> flatNow{false};
    std::atomic<bool> wasFlat{false};
};

}  // namespace sonotime
