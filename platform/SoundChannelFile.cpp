/*
 * Copies a recording's sound, one channel or both, in blocks of 4096 frames, so memory does not
 * grow with its length. The blocks go to a partial file, which is closed before it is renamed onto
 * the target or removed. The first failure met is kept as text, which decides between the two and
 * is returned.
 */
#include "SoundChannelFile.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "KeptRecording.h"
#include "SoundFileReader.h"

namespace sonotime {

std::string WriteSoundChannel(const std::string& source, InputChannel channel,
                              const std::string& target, bool bothChannels) {
    const std::optional<int> format = KeptRecording::FileFormatFor(target);
    if (!format) {
        return "its name ends in neither .wav nor .flac";
    }
    SoundFileReader reader;
    if (!reader.Open(source)) {
        return "the run's sound " + source + " cannot be read (" + reader.Error() + ")";
    }
    const std::string partial = target + ".part";
    SF_INFO info{};
    info.samplerate = reader.SampleRate();
    info.channels = bothChannels ? 2 : 1;
    info.format = *format;
    // Cleared so that a value left by an earlier call is not taken for this one's; where the
    // system reports nothing, the library's own text is used.
    errno = 0;
    SNDFILE* out = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        const int systemError = errno;
        return systemError != 0 ? std::strerror(systemError) : sf_strerror(nullptr);
    }
    constexpr int Frames = 4096;
    std::vector<std::int16_t> stereo(2 * Frames);
    std::vector<std::int16_t> mono(Frames);
    // The reader gives two samples per frame even for a mono file, so either pick works there.
    // Frame 3 lies at indices 6 and 7.
    const std::size_t pick = channel == InputChannel::Right ? 1 : 0;
    std::string failure;
    for (;;) {
        const int frames = reader.ReadFrames(stereo);
        for (int i = 0; i < frames && !bothChannels; ++i) {
            mono[static_cast<std::size_t>(i)] = stereo[2 * static_cast<std::size_t>(i) + pick];
        }
        errno = 0;
        if (frames > 0 &&
            sf_writef_short(out, bothChannels ? stereo.data() : mono.data(), frames) != frames) {
            const int systemError = errno;
            failure = systemError != 0 ? std::strerror(systemError) : sf_strerror(out);
            break;
        }
        // A short block means the end or a read error; what it held is already written.
        if (frames < Frames) {
            if (!reader.Error().empty()) {
                failure = "the run's sound " + source + " cannot be read (" + reader.Error() + ")";
            }
            break;
        }
    }
    errno = 0;
    // Closing may still write to the file, so its failure counts too, but never replaces an
    // earlier reason.
    if (sf_close(out) != 0 && failure.empty()) {
        const int systemError = errno;
        failure = systemError != 0 ? std::strerror(systemError) : "the file cannot be closed";
    }
    std::error_code code;
    if (failure.empty()) {
        std::filesystem::rename(partial, target, code);
        if (code) {
            failure = "the new file cannot take its place (" + code.message() + ")";
        }
    }
    if (!failure.empty()) {
        std::filesystem::remove(partial, code);
    }
    return failure;
}

}  // namespace sonotime
