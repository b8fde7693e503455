#pragma once

#include <memory>
#include <string>

#include "PacedDevice.h"
#include "SoundFileReader.h"

namespace sonotime {

// A recorded experiment replayed as if it came from the sound card, at the pace
// of real time, so the program can be shown a measurement without the gate.
class RecordingDevice final : public PacedDevice {
  public:
    explicit RecordingDevice(std::string path, double speed = 1.0)
        : PacedDevice(speed), path(std::move(path)) {}
    ~RecordingDevice() override { StopCapture(); }

    std::string Name() const override { return "the recording " + path; }
    // The recording's own sample rate, or 0 if it cannot be read.
    static int SampleRateOf(const std::string& path);

  protected:
    DeviceStatus OpenSource(const AudioFormat& format) override;
    int Produce(std::span<std::int16_t> interleavedFrames) override;
    std::string SourceError() const override { return reader->Error(); }
    void CloseSource() override { reader.reset(); }

  private:
    std::string path;
    std::unique_ptr<SoundFileReader> reader;
};

}  // namespace sonotime
