#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace sonotime {

// A ring of 16-bit samples between one producer thread and one consumer thread,
// without locks: the producer never waits and never allocates, so the capture
// thread can hand frames to a slower writer.
class SampleRing {
  public:
    // Sizes the ring and empties it. Call while neither side uses it.
    void Allocate(std::size_t samples);

    // Producer: appends all of `samples`, or nothing when they do not fit.
    bool Push(std::span<const std::int16_t> samples);
    // Consumer: moves up to `out.size()` of the oldest samples into `out` and
    // returns how many.
    std::size_t Pop(std::span<std::int16_t> out);

    std::size_t Capacity() const { return storage.size(); }

  private:
    std::vector<std::int16_t> storage;
    // Total samples ever pushed and popped; their difference is the fill level.
    std::atomic<std::uint64_t> pushed{0};
    std::atomic<std::uint64_t> popped{0};
};

}  // namespace sonotime
