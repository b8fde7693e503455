#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace sonotime {

// Interleaved 16-bit stereo frames built from left samples; the right channel
// holds a distinct pattern that the reductions must ignore.
inline std::vector<std::int16_t> StereoFrames(const std::vector<int>& left) {
    std::vector<std::int16_t> frames;
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(static_cast<std::int16_t>(left[i]));
        frames.push_back(static_cast<std::int16_t>(i % 2 ? 32767 : -32768));
    }
    return frames;
}

// `count` left samples of a sine with the given peak, frequency and phase.
inline std::vector<int> Sine(int count, double peak, double frequency, double sampleRate,
                             double phase = 0.0) {
    std::vector<int> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i] = static_cast<int>(
            std::lround(peak * std::sin(2 * M_PI * frequency * i / sampleRate + phase)));
    }
    return samples;
}

}  // namespace sonotime
