#include "SoundFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "StandardErrorSilencer.h"

namespace sonotime {
namespace {

// libsndfile's private error numbers for a file it could not find or open. After
// the checks in Open() the file is a regular one that can be read, so when the
// library still answers with these, one of its decoders gave up on the contents
// (an MPEG decoder does so for data that is no MPEG audio).
constexpr int LibraryBadFileError = 7;
constexpr int LibraryOpenFailedError = 9;

// The reason why the sf_open call that has just returned failed.
std::string OpenFailureReason(bool regularFile) {
    const int errorNumber = sf_error(nullptr);
    if (regularFile &&
        (errorNumber == LibraryBadFileError || errorNumber == LibraryOpenFailedError)) {
        return "its audio data cannot be decoded";
    }
    return sf_strerror(nullptr);
}

// Frames a read from the file asks for: about a second of sound, so that a file is read
// in few large pieces whatever the buffers its frames go on in.
constexpr std::int64_t FramesPerRead = 32768;

// A sample at full scale 1 as a 16-bit one: exact for every file of 16 bits or fewer,
// rounded for finer ones, clipped for floating-point values beyond full scale.
std::int16_t ToSample(float value) {
    const float scaled = value * 32768.0f;
    if (!(scaled > -32768.0f)) {
        return scaled < 0 ? std::int16_t{-32768} : std::int16_t{0};  // NaN gives silence
    }
    if (scaled >= 32767.0f) {
        return 32767;
    }
    return static_cast<std::int16_t>(std::lrint(scaled));
}

}  // namespace

SoundFileReader::~SoundFileReader() {
    if (file != nullptr) {
        sf_close(file);
    }
}

bool SoundFileReader::Open(const std::string& path) {
    // libsndfile's own wording for these is vague ("System error"), so they are
    // told apart here first.
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (!std::filesystem::exists(status)) {
        error =
            code && code != std::errc::no_such_file_or_directory ? code.message() : "no such file";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = "is a directory, not a recording";
        return false;
    }
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        error = std::strerror(errno);
        return false;
    }
    SF_INFO info{};
    {
        const StandardErrorSilencer quiet;
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (file == nullptr) {
        error = "not a recording that can be read (" +
                OpenFailureReason(std::filesystem::is_regular_file(status)) + ")";
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        error = "the recording has no channels or no sample rate";
        return false;
    }
    sampleRate = info.samplerate;
    channels = info.channels;
    frames = info.frames;
    const int subformat = info.format & SF_FORMAT_SUBMASK;
    decoderMayPrint = subformat == SF_FORMAT_MPEG_LAYER_I || subformat == SF_FORMAT_MPEG_LAYER_II ||
                      subformat == SF_FORMAT_MPEG_LAYER_III;
    sixteenBit = subformat == SF_FORMAT_PCM_16;
    pending.assign(static_cast<std::size_t>(FramesPerRead * channels), 0);
    if (!sixteenBit) {
        floats.assign(pending.size(), 0.0f);
    }
    pendingAt = 0;
    pendingFrames = 0;
    return true;
}

bool SoundFileReader::Refill() {
    pendingAt = 0;
    pendingFrames = 0;
    const sf_count_t got = sixteenBit ? sf_readf_short(file, pending.data(), FramesPerRead)
                                      : sf_readf_float(file, floats.data(), FramesPerRead);
    if (got <= 0) {
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            error = sf_strerror(file);
        }
        return false;
    }
    if (!sixteenBit) {
        std::transform(floats.begin(), floats.begin() + got * channels, pending.begin(), ToSample);
    }
    pendingFrames = got;
    return true;
}

int SoundFileReader::ReadFrames(std::span<std::int16_t> interleavedFrames) {
    const std::int64_t wanted = static_cast<std::int64_t>(interleavedFrames.size() / 2);
    // The decoder's own notes stay off stderr for the whole read, not chunk by chunk.
    std::optional<StandardErrorSilencer> quiet;
    if (decoderMayPrint) {
        quiet.emplace();
    }
    std::int16_t* const into = interleavedFrames.data();
    std::int64_t done = 0;
    while (done < wanted) {
        if (pendingAt == pendingFrames && !Refill()) {
            break;
        }
        const std::int64_t take = std::min(wanted - done, pendingFrames - pendingAt);
        const std::int16_t* from = pending.data() + pendingAt * channels;
        std::int16_t* to = into + 2 * done;
        if (channels == 2) {
            std::copy(from, from + 2 * take, to);
        } else if (channels == 1) {
            for (std::int64_t i = 0; i < take; ++i) {
                to[2 * i] = to[2 * i + 1] = from[i];
            }
        } else {
            for (std::int64_t i = 0; i < take; ++i) {
                to[2 * i] = from[i * channels];
                to[2 * i + 1] = from[i * channels + 1];
            }
        }
        pendingAt += take;
        done += take;
    }
    return static_cast<int>(done);
}

}  // namespace sonotime
