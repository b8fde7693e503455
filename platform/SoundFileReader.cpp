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
    decoderMayPrint = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_I ||
                      (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_II ||
                      (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
    return true;
}

int SoundFileReader::ReadFrames(std::span<std::int16_t> interleavedFrames) {
    const int wanted = static_cast<int>(interleavedFrames.size() / 2);
    const int framesPerRead = static_cast<int>(std::size(readBuffer)) / channels;
    // The decoder's own notes stay off stderr for the whole read, not chunk by chunk.
    std::optional<StandardErrorSilencer> quiet;
    if (decoderMayPrint) {
        quiet.emplace();
    }
    int done = 0;
    while (done < wanted) {
        const int chunk = std::min(wanted - done, framesPerRead);
        const sf_count_t got = sf_readf_float(file, readBuffer, chunk);
        if (got <= 0) {
            if (sf_error(file) != SF_ERR_NO_ERROR) {
                error = sf_strerror(file);
            }
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = readBuffer + i * channels;
            interleavedFrames[2 * (done + i)] = ToSample(frame[0]);
            interleavedFrames[2 * (done + i) + 1] = ToSample(channels > 1 ? frame[1] : frame[0]);
        }
        done += static_cast<int>(got);
        if (got < chunk) {
            break;
        }
    }
    return done;
}

}  // namespace sonotime
