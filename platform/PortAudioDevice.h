#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "AudioDevice.h"

struct PaStreamCallbackTimeInfo;

namespace sonotime {

// The sound card through PortAudio: capture from the system's default input and
// the carrier on the default output, both 16-bit stereo at the run's rate. The
// audio callbacks only copy frames: into the capture buffers, or from the looped
// carrier.
class PortAudioDevice final : public AudioDevice {
  public:
    PortAudioDevice() = default;
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    std::string Name() const override { return "the default sound input"; }
    // The name of the card the default input is: the sound server's default source when the
    // default input is only the route to a sound server ("default", "pulse", "pipewire"),
    // otherwise the name PortAudio gives it. A clock calibration is kept under it. Empty when
    // there is no input.
    std::string InputName();

    DeviceStatus OpenCarrier(const AudioFormat& format,
                             std::span<const std::int16_t> carrierFrames) override;
    DeviceStatus PlayCarrier() override;
    void CloseCarrier() override;

    DeviceStatus OpenCapture(const AudioFormat& format, int framesPerBuffer,
                             CaptureSink& sink) override;
    DeviceStatus StartCapture() override;
    void StopCapture() override;
    void CloseCapture() override;
    // The default input's channels as the sound system reports them; 2 when it cannot say
    // (opening the input then gives the reason).
    int InputChannels() override;
    // Real-time scheduling where the system grants it.
    void PrepareCaptureThread() override;

  private:
    static int OnCapture(const void* input, void* output, unsigned long frameCount,
                         const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                         void* self);
    static int OnPlayback(const void* input, void* output, unsigned long frameCount,
                          const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                          void* self);
    static void OnCaptureFinished(void* self);

    DeviceStatus Initialize();
    // Whether a stream's callback has stopped coming (its device went away).
    static bool StreamStalled(const std::atomic<std::int64_t>& lastCallbackNanos);
    void LeaveStalledStreamRunning();

    bool initialized = false;
    void* captureStream = nullptr;
    void* carrierStream = nullptr;
    std::atomic<CaptureSink*> sink{nullptr};
    std::span<const std::int16_t> carrier;
    std::size_t carrierPosition = 0;  // next frame to play; only the output callback moves it
    std::atomic<bool> stoppingCapture{false};
    // When the capture callback last ran, on the steady clock: a stream whose
    // callback has stopped coming has lost its device.
    std::atomic<std::int64_t> lastCaptureCallbackNanos{0};
    std::atomic<std::int64_t> lastCarrierCallbackNanos{0};
    // Set when a stalled stream was left running instead of being waited for.
    bool captureAbandoned = false;
    std::atomic<bool> carrierAbandoned{false};
    // Ending the library would close such a stream and wait for its thread.
    bool abandonedStreamLeft = false;
};

}  // namespace sonotime
