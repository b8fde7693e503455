#include "SoundFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sonotime {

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
    SF_INFO info{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = std::string("not a recording that can be read (") + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        error = "the recording has no channels or no sample rate";
        return false;
    }
    sampleRate = info.samplerate;
    channels = info.channels;
    frames = info.frames;
    // Floating-point recordings are scaled to the full 16-bit range, clipped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

int SoundFileReader::ReadFrames(std::span<std::int16_t> interleavedFrames) {
    const int wanted = static_cast<int>(interleavedFrames.size() / 2);
    const int framesPerRead = static_cast<int>(std::size(readBuffer)) / channels;
    int done = 0;
    while (done < wanted) {
        const int chunk = std::min(wanted - done, framesPerRead);
        const sf_count_t got = sf_readf_short(file, readBuffer, chunk);
        if (got <= 0) {
            if (sf_error(file) != SF_ERR_NO_ERROR) {
                error = sf_strerror(file);
            }
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const std::int16_t* frame = readBuffer + i * channels;
            interleavedFrames[2 * (done + i)] = frame[0];
            interleavedFrames[2 * (done + i) + 1] = channels > 1 ? frame[1] : frame[0];
        }
        done += static_cast<int>(got);
        if (got < chunk) {
            break;
        }
    }
    return done;
}

}  // namespace sonotime
