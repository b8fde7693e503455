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
    // Replays a recording its caller has already opened (to check it before the
    // run) from its start, so the file is not opened a second time; later starts
    // open it again by its path.
    RecordingDevice(std::string path, std::unique_ptr<SoundFileReader> openedReader,
                    double speed = 1.0)
        : PacedDevice(speed), path(std::move(path)), openedReader(std::move(openedReader)) {}
    ~RecordingDevice() override { StopCapture(); }

    std::string Name() const override { return "the recording " + path; }
    // The channels of the recording (read from its header when the caller did not open it);
    // a mono file is delivered on both sides of the frames.
    int InputChannels() override;

  protected:
    DeviceStatus OpenSource(const AudioFormat& format) override;
    int Produce(std::span<std::int16_t> interleavedFrames) override;
    std::string SourceError() const override { return reader->Error(); }
    void CloseSource() override { reader.reset(); }

  private:
    std::string path;
    std::unique_ptr<SoundFileReader> openedReader;
    std::unique_ptr<SoundFileReader> reader;
};

}  // namespace sonotime
