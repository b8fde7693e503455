#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AudioDevice.h"
#include "NotificationQueue.h"

namespace sonotime {

// The two capture buffers and the device's side of their rotation. The device
// fills captureBufferA, then captureBufferB, then A again, each only after the
// capture thread has reduced it and handed it back; every full buffer is posted as
// a Data notification. Arriving at a buffer that has not come back yet is an
// overrun: the frames that do not fit are lost and counted, never written over a
// buffer that is being reduced.
class CaptureBuffers final : public CaptureSink {
  public:
    // Sizes both buffers, queues them and empties the notification queue. Call only
    // while no device delivers and the capture thread does not run.
    void Allocate(int framesPerBuffer);
    // Frees both buffers; the same conditions apply.
    void Free();

    int FramesPerBuffer() const { return framesPerBuffer; }
    std::int32_t BufferBytes() const { return framesPerBuffer * AudioFormat::BytesPerFrame; }
    // The frames of buffer 0 (A) or 1 (B).
    std::span<const std::int16_t> Frames(int buffer) const { return buffers[buffer]; }

    // Device side: see CaptureSink.
    void DeliverFrames(std::span<const std::int16_t> interleavedFrames) override;
    void DeviceFailed(std::string_view reason) override;
    void InputEnded() override;
    void InputOverflowed() override { deviceOverflows.fetch_add(1, std::memory_order_relaxed); }

    // Capture thread side: gives a reduced buffer back to the device.
    void HandBack(int buffer);
    // After the device has stopped: posts every buffer still queued, the partly
    // filled one first, with the bytes it holds, as the device returns them.
    void ReturnQueuedBuffers();
    // Posts a message that carries no buffer (Open, Close).
    void PostMessage(CaptureMessage message);

    NotificationQueue& Notifications() { return notifications; }
    // The reason given with the last Failed notification.
    std::string FailureReason() const;

    // Times the device found its next buffer not yet handed back, and the frames
    // lost then.
    std::int64_t Overruns() const { return overruns.load(std::memory_order_relaxed); }
    std::int64_t LostFrames() const { return lostFrames.load(std::memory_order_relaxed); }
    // Times the device reported input it lost before handing it over.
    std::int64_t DeviceOverflows() const { return deviceOverflows.load(std::memory_order_relaxed); }

  private:
    enum : int { Queued, WithCaptureThread };

    int framesPerBuffer = 0;
    std::array<std::vector<std::int16_t>, 2> buffers;  // captureBufferA, captureBufferB
    std::array<std::atomic<int>, 2> states{};
    NotificationQueue notifications;

    // Written only by the device's thread while capture runs.
    int current = 0;       // the buffer being filled
    int framesFilled = 0;  // frames in it so far
    bool waitingForBuffer = false;

    std::atomic<std::int64_t> overruns{0};
    std::atomic<std::int64_t> lostFrames{0};
    std::atomic<std::int64_t> deviceOverflows{0};

    // Only the first failure of a run is kept; the reason has room enough that the
    // device's thread need not allocate.
    std::atomic<bool> failureReported{false};
    std::array<char, 256> failureReason{};
};

}  // namespace sonotime
