#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "AudioDevice.h"

namespace sonotime {

// A capture device whose frames are made in software (read from a file, generated)
// and handed over in small chunks at the pace of a sound card, on a thread of its
// own. A `speed` above 1 runs faster than real time through the same path.
class PacedDevice : public AudioDevice {
  public:
    explicit PacedDevice(double speed = 1.0) : speed(speed) {}
    // A derived class calls StopCapture() in its own destructor, so the thread
    // never runs into a half-destroyed source.
    ~PacedDevice() override;

    // The carrier is kept so that a source may listen to it; nothing is played.
    DeviceStatus OpenCarrier(const AudioFormat& format,
                             std::span<const std::int16_t> carrierFrames) override;
    DeviceStatus PlayCarrier() override;
    void CloseCarrier() override;

    DeviceStatus OpenCapture(const AudioFormat& format, int framesPerBuffer,
                             CaptureSink& sink) override;
    DeviceStatus StartCapture() override;
    void StopCapture() override;
    void CloseCapture() override;
    // Real-time scheduling where the system grants it.
    void PrepareCaptureThread() override;

    // The next frames at once, without pacing, as the device would record them:
    // for a reference run of the same source after OpenCapture, without
    // StartCapture. Returns what Produce returns.
    int ProduceUnpaced(std::span<std::int16_t> interleavedFrames) {
        return Produce(interleavedFrames);
    }

  protected:
    virtual DeviceStatus OpenSource(const AudioFormat& format) = 0;
    // Fills `interleavedFrames` with the next frames and returns how many it made:
    // fewer at the end of the source, -1 on a failure described by SourceError().
    virtual int Produce(std::span<std::int16_t> interleavedFrames) = 0;
    virtual std::string SourceError() const { return {}; }
    virtual void CloseSource() {}

    // The looped carrier's left sample for frame `frameIndex` of the capture, as a
    // gate in the carrier's beam would receive it; 0 while no carrier plays.
    std::int16_t CarrierSample(std::int64_t frameIndex) const;

  private:
    void Run();

    const double speed;
    std::span<const std::int16_t> carrier;
    bool carrierPlaying = false;
    CaptureSink* sink = nullptr;
    AudioFormat format;
    std::vector<std::int16_t> chunk;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
};

}  // namespace sonotime
