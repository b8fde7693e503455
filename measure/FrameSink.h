#pragma once

#include <cstdint>
#include <span>

namespace sonotime {

// Takes a copy of every buffer of frames a live run reduces, in order, on the
// capture thread. The implementation must return quickly, allocate nothing and
// take no lock that a slow thread could hold: it only copies.
class FrameSink {
  public:
    virtual void KeepFrames(std::span<const std::int16_t> interleavedFrames) = 0;

  protected:
    ~FrameSink() = default;
};

}  // namespace sonotime
