#pragma once

#include "AudioDevice.h"

namespace sonotime {

// A capture sink for a paced device that is only read unpaced (ProduceUnpaced): the frames go
// to the caller, and nothing reaches the sink.
class DiscardingSink final : public CaptureSink {
  public:
    void DeliverFrames(std::span<const std::int16_t>) override {}
    void DeviceFailed(std::string_view) override {}
    void InputEnded() override {}
    void InputOverflowed() override {}
};

}  // namespace sonotime
