#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonotime {

// The format of both directions: interleaved 16-bit stereo PCM, four bytes a frame.
struct AudioFormat {
    static constexpr int Channels = 2;
    static constexpr int BitsPerSample = 16;
    static constexpr int BytesPerFrame = Channels * BitsPerSample / 8;
    std::int32_t sampleRate = 0;
};

// The outcome of a device operation: empty on success, otherwise what failed and
// why, in the device's own words.
struct DeviceStatus {
    std::string error;

    bool Ok() const { return error.empty(); }
    static DeviceStatus Success() { return {}; }
    static DeviceStatus Failure(std::string why) { return {std::move(why)}; }
};

// Where a capture device hands what it records. Called on the device's own thread;
// the implementation allocates nothing and takes no lock.
class CaptureSink {
  public:
    // Any number of frames, in the order they were recorded.
    virtual void DeliverFrames(std::span<const std::int16_t> interleavedFrames) = 0;
    // The device stopped delivering in the middle of a run (unplugged, server gone).
    virtual void DeviceFailed(std::string_view reason) = 0;
    // The source has nothing more to give (the end of a recording); not an error.
    virtual void InputEnded() = 0;
    // The device itself lost input before handing it over (its own buffer overflowed).
    virtual void InputOverflowed() = 0;

  protected:
    ~CaptureSink() = default;
};

// A source of captured frames with an output for the carrier: the sound card, a
// recording replayed at its own pace or a simulated gate. A measurement calls the
// operations in this order: OpenCarrier, OpenCapture, PlayCarrier (only when the
// carrier is wanted), StartCapture; then StopCapture, CloseCapture, CloseCarrier.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // A short name for messages ("default sound input", a file name, ...).
    virtual std::string Name() const = 0;

    // Opens the output with `carrier`, which the device loops while playing. The
    // frames stay valid until CloseCarrier. The output stays silent until PlayCarrier.
    virtual DeviceStatus OpenCarrier(const AudioFormat& format,
                                     std::span<const std::int16_t> carrier) = 0;
    virtual DeviceStatus PlayCarrier() = 0;
    virtual void CloseCarrier() = 0;

    // Opens the input; from StartCapture on, recorded frames go to `sink` until
    // StopCapture returns. `framesPerBuffer` is what the measurement reduces at a time.
    virtual DeviceStatus OpenCapture(const AudioFormat& format, int framesPerBuffer,
                                     CaptureSink& sink) = 0;
    virtual DeviceStatus StartCapture() = 0;
    // Returns once no call into the sink is running and none will start.
    virtual void StopCapture() = 0;
    virtual void CloseCapture() = 0;

    // How many channels the input really has: a stereo input carries a gate on each channel, a
    // mono one delivers its one channel on both sides of the frames. Asked before a run.
    virtual int InputChannels() { return AudioFormat::Channels; }

    // Called on the measurement's capture thread before it takes its first buffer,
    // so the device can ask the system to schedule it ahead of ordinary work.
    virtual void PrepareCaptureThread() {}
};

}  // namespace sonotime
