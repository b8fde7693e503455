#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "AudioDevice.h"

namespace sonotime {

// Keeps one channel of what a capture delivers, up to a length fixed beforehand, for a reference
// signal to be measured once the capture has ended. Takes frames on the device's thread without
// allocating; what does not fit is not kept.
class ChannelRecorder final : public CaptureSink {
  public:
    // Room for `frames` samples of `channel` (0 left, 1 right). Call while no device delivers.
    void Allocate(int channel, std::int64_t frames);

    void DeliverFrames(std::span<const std::int16_t> interleavedFrames) override;
    void DeviceFailed(std::string_view) override {}
    void InputEnded() override {}
    void InputOverflowed() override {}

    // The samples kept; read once the capture has stopped.
    std::span<const std::int16_t> Samples() const {
        return {samples.data(), static_cast<std::size_t>(kept.load(std::memory_order_acquire))};
    }

  private:
    int channel = 1;
    std::vector<std::int16_t> samples;
    std::atomic<std::int64_t> kept{0};
};

}  // namespace sonotime
