#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "InputChannel.h"
#include "Run.h"

namespace sonotime {

// Bytes of a FLAC stream read where they lie (a file, a blob in a document)
// without copying them first: their count and a reader of `count` bytes at
// `offset` that says whether it could.
struct ByteSource {
    std::int64_t size = 0;
    std::function<bool(std::int64_t offset, void* into, std::int64_t count)> read;
};

// Writes `channel` of `sound.file` (a mono file's one channel), read as an
// analysis reads it, as 16-bit mono FLAC at
// `sampleRate` into `fd` (an empty, seekable file the caller owns and closes) and
// counts the frames into `frames`. With `bothChannels` (a run with two gates) the
// FLAC is stereo, left and right as read. Returns an empty string, or what failed.
std::string EncodeFlacSound(const RunSound& sound, InputChannel channel, std::int32_t sampleRate,
                            int fd, std::int64_t& frames, bool bothChannels = false);

// Decodes the whole stream. Returns an empty string when it is FLAC holding
// `frames` frames of `channels` channels at `sampleRate`, otherwise what is wrong
// with it.
std::string CheckFlacSound(const ByteSource& source, std::int32_t sampleRate, std::int64_t frames,
                           int channels = 1);

}  // namespace sonotime
