#pragma once

#include <cstdint>
#include <span>
#include <string>

struct sf_private_tag;

namespace sonotime {

// Streams a recording (any format libsndfile reads) as 16-bit stereo frames:
// channel 0 becomes the left sample, channel 1 (or channel 0 again in a mono
// file) the right one.
class SoundFileReader {
  public:
    SoundFileReader() = default;
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // Opens `path`; on failure returns false and leaves the reason in Error().
    bool Open(const std::string& path);
    // Fills `interleavedFrames` (two samples a frame) from the current position and
    // returns the number of frames read: fewer only at the end of the recording,
    // 0 at its end or on a read error (see Error()).
    int ReadFrames(std::span<std::int16_t> interleavedFrames);

    std::int32_t SampleRate() const { return sampleRate; }
    std::int32_t Channels() const { return channels; }
    std::int64_t Frames() const { return frames; }
    const std::string& Error() const { return error; }

  private:
    sf_private_tag* file = nullptr;
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t frames = 0;
    std::string error;
    // The MPEG decoder prints its own notes about damaged data on stderr; the
    // reasons that matter reach the user through Error().
    bool decoderMayPrint = false;
    // One read's worth of file samples. Every format is read as floats, which
    // libsndfile scales to full scale = 1 for integer and floating-point files
    // alike, and turned into 16-bit samples here.
    float readBuffer[4096 * 8];
};

}  // namespace sonotime
