#pragma once

#include <sndfile.h>

#include <QString>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sonotime::testing {

// A DC gate's recording at 44100 Hz: a passage of 0.1 s at 0.5, 1.5, 2.5 ... s, `passages` of
// them, then the beam free until `seconds`; with `jitter`, passage k comes (k % 3 - 1) * jitter
// seconds off its second, so that the intervals differ. Returns why it could not be written, or
// empty.
inline QString WriteGateTake(const QString& path, int passages, double seconds = 60.0,
                             double jitter = 0.0) {
    constexpr int Rate = 44100;
    std::vector<std::int16_t> frames;
    const auto count = static_cast<std::int64_t>(seconds * Rate);
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = double(i) / Rate;
        const double k = std::floor(t);
        const double into = t - k - (std::fmod(k, 3.0) - 1.0) * jitter;
        const bool blocked = t < passages && into >= 0.5 && into < 0.6;
        const std::int16_t sample = blocked ? 16000 : 200;
        frames.push_back(sample);
        frames.push_back(sample);
    }
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        return QString::fromLatin1(sf_strerror(nullptr));
    }
    sf_writef_short(file, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
    sf_close(file);
    return {};
}

}  // namespace sonotime::testing
