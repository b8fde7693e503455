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

// The capture buffers and the device's side of their rotation. The device fills
// captureBufferA, then B, C, ... and A again, each only after the capture thread
// has reduced it and handed it back; every full buffer is posted as a Data
// notification. With more buffers in rotation than the one being reduced, a
// capture thread that is held up for a while (a busy machine) catches up later
// without losing anything.
//
// Arriving at a buffer that has not come back yet is an overrun: the frames that
// do not fit are lost and counted, never written over a buffer that is being
// reduced. A loss always ends on a value's boundary (whole blocks in the block
// modes), and the next full buffer carries its size, so the measurement can keep
// its clock on the sound card's.
class CaptureBuffers final : public CaptureSink {
  public:
    static constexpr int MaxBuffers = 16;

    // Sizes `bufferCount` (2 ... MaxBuffers) buffers, queues them and empties the
    // notification queue. `framesPerValue` is what one value of the reduction
    // spans: 1 frame in Raw, one block otherwise. Call only while no device
    // delivers and the capture thread does not run.
    void Allocate(int framesPerBuffer, int framesPerValue = 1, int bufferCount = 2);
    // Frees the buffers; the same conditions apply.
    void Free();

    int FramesPerBuffer() const { return framesPerBuffer; }
    std::int32_t BufferBytes() const { return framesPerBuffer * AudioFormat::BytesPerFrame; }
    // The frames of buffer `buffer` (0 for A).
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
    // lost then (including those dropped to end the loss on a value's boundary).
    std::int64_t Overruns() const { return overruns.load(std::memory_order_relaxed); }
    std::int64_t LostFrames() const { return lostFrames.load(std::memory_order_relaxed); }
    // Times the device reported input it lost before handing it over. How much it
    // lost it does not say.
    std::int64_t DeviceOverflows() const { return deviceOverflows.load(std::memory_order_relaxed); }

  private:
    enum : int { Queued, WithCaptureThread };

    void Lose(int frames);
    int Next(int buffer) const { return buffer + 1 == bufferCount ? 0 : buffer + 1; }

    int framesPerBuffer = 0;
    int framesPerValue = 1;
    int bufferCount = 0;
    std::array<std::vector<std::int16_t>, MaxBuffers> buffers;
    std::array<std::atomic<int>, MaxBuffers> states{};
    NotificationQueue notifications;

    // Written only by the device's thread while capture runs.
    int current = 0;       // the buffer being filled
    int framesFilled = 0;  // frames in it so far
    bool waitingForBuffer = false;
    std::int64_t framesLostBeforeCurrent = 0;

    std::atomic<std::int64_t> overruns{0};
    std::atomic<std::int64_t> lostFrames{0};
    std::atomic<std::int64_t> deviceOverflows{0};

    // Only the first failure of a run is kept; the reason has room enough that the
    // device's thread need not allocate.
    std::atomic<bool> failureReported{false};
    std::array<char, 256> failureReason{};
};

}  // namespace sonotime
