#pragma once

#include <atomic>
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

// FLAC's fastest level, as libsndfile counts it (0 to 1 for FLAC's levels 0 to 8). A run's
// sound is a light gate's steps and noise: the higher levels save a few per cent of its bytes
// at more than half as much time again, and every FLAC decoder reads every level.
inline constexpr double DocumentFlacLevel = 0.0;

// What an encoding or a check that runs on a thread of its own is told and tells: a stop asked
// for by another thread, and the frames read so far.
struct EncodingControl {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> framesRead{0};
};

// Writes `channel` of `sound.file` (a mono file's one channel), read as an
// analysis reads it, as 16-bit mono FLAC at
// `sampleRate` into `fd` (an empty, seekable file the caller owns and closes) and
// counts the frames into `frames`. With `bothChannels` (a run with two gates) the
// FLAC is stereo, left and right as read. Returns an empty string, or what failed.
// With `control`, its frames read follow the encoding, and a stop ends it early with
// "the encoding was stopped".
std::string EncodeFlacSound(const RunSound& sound, InputChannel channel, std::int32_t sampleRate,
                            int fd, std::int64_t& frames, bool bothChannels = false,
                            EncodingControl* control = nullptr);

inline constexpr const char* EncodingStopped = "the encoding was stopped";

// True when `path` is already what a document holds: 16-bit FLAC of `channels`.
bool IsDocumentSound(const std::filesystem::path& path, int channels);

// Reads the stream's header (FLAC's STREAMINFO) alone, without decoding a frame. Returns an
// empty string when it says the stream is FLAC holding `frames` frames of `channels` channels
// at `sampleRate`, otherwise what is wrong with it. A stream damaged past its header passes.
std::string CheckFlacHeader(const ByteSource& source, std::int32_t sampleRate, std::int64_t frames,
                            int channels = 1);
// Decodes the whole stream. Returns an empty string when its header says what CheckFlacHeader
// asks and it decodes to the end, to `frames` frames; otherwise what is wrong with it. With
// `control`, its frames read follow the decoding, and a stop ends it early with
// EncodingStopped.
std::string CheckFlacSound(const ByteSource& source, std::int32_t sampleRate, std::int64_t frames,
                           int channels = 1, EncodingControl* control = nullptr);
// CheckFlacSound of a file.
std::string CheckFlacFile(const std::filesystem::path& path, std::int32_t sampleRate,
                          std::int64_t frames, int channels = 1,
                          EncodingControl* control = nullptr);
// Whether the FLAC file at `path` says in its header that it holds `frames` frames of `channels`
// at `sampleRate`, without decoding it: a quick look at a file that was checked when it was made.
bool FlacHeaderFits(const std::filesystem::path& path, std::int32_t sampleRate, std::int64_t frames,
                    int channels);

}  // namespace sonotime
