#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace sonotime {

// Streams a recording (any format libsndfile reads) as 16-bit stereo frames:
// channel 0 becomes the left sample, channel 1 (or channel 0 again in a mono
// file) the right one.
//
// The file is read in large pieces (about a second of sound) whatever the size of
// the caller's buffers. A 16-bit file (the common case, and what Sonotime keeps)
// is read as 16-bit samples, as they are; every other format is read as floats,
// which libsndfile scales to full scale = 1 for integer and floating-point files
// alike, and rounded to 16 bits here, so that 24-bit, 32-bit and float files read
// at their true level.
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
    // Refills `pending` from the file; false at the end or on a read error.
    bool Refill();

    // The file's samples are 16-bit ones, read without conversion.
    bool sixteenBit = false;
    // One large read's worth of 16-bit samples in the file's own interleaving,
    // handed out from `pendingAt` on; `pendingFrames` frames in all.
    std::vector<std::int16_t> pending;
    std::int64_t pendingAt = 0;
    std::int64_t pendingFrames = 0;
    // The floats one read of a file in another format gives, before rounding.
    std::vector<float> floats;
};

}  // namespace sonotime
