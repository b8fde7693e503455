#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sonotime::testing {

// Writes `left` as a recording in `format` (SF_FORMAT_*), mono or stereo; the
// right channel of a stereo file holds the inverted signal, which must not matter.
inline void WriteRecording(const std::string& path, const std::vector<std::int16_t>& left,
                           int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int channels = 2,
                           int sampleRate = 44100) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    std::vector<std::int16_t> samples;
    for (std::int16_t sample : left) {
        samples.push_back(sample);
        if (channels == 2) {
            samples.push_back(static_cast<std::int16_t>(-sample / 2));
        }
    }
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(left.size()));
    sf_close(file);
}

}  // namespace sonotime::testing
