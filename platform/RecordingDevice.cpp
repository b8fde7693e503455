/*
 * Feeds a sound file to the base class as stereo frames: OpenSource settles which reader a run
 * uses, and Produce then reads on from where that reader stands.
 */
#include "RecordingDevice.h"

namespace sonotime {

DeviceStatus RecordingDevice::OpenSource(const AudioFormat& format) {
    if (openedReader) {
        // The move empties openedReader, so the next start takes the other branch and opens the
        // path anew.
        reader = std::move(openedReader);
    } else {
        reader = std::make_unique<SoundFileReader>();
        if (!reader->Open(path)) {
            return DeviceStatus::Failure("cannot open the recording " + path + ": " +
                                         reader->Error());
        }
    }
    if (reader->SampleRate() != format.sampleRate) {
        return DeviceStatus::Failure(
            "the recording " + path + " has " + std::to_string(reader->SampleRate()) +
            " frames per second, the measurement wants " + std::to_string(format.sampleRate));
    }
    return DeviceStatus::Success();
}

int RecordingDevice::Produce(std::span<std::int16_t> interleavedFrames) {
    const int frames = reader->ReadFrames(interleavedFrames);
    // No frames and no error text mean the recording's end. Frames read before an error are still
    // handed on.
    if (frames == 0 && !reader->Error().empty()) {
        return -1;
    }
    return frames;
}

int RecordingDevice::InputChannels() {
    if (openedReader) {
        return openedReader->Channels();
    }
    SoundFileReader header;
    return header.Open(path) ? header.Channels() : AudioFormat::Channels;
}

}  // namespace sonotime
