#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "SoundFileReader.h"

namespace sonotime {

// Hands a recording to `consume` (a span of interleaved 16-bit stereo frames) in
// the buffers of `framesPerBuffer` frames that a live run would take, the short
// tail last. Streamed, so memory does not grow with the recording's length.
// Returns false on a read error, whose reason is in reader.Error().
template <class Consume>
bool StreamInBuffers(SoundFileReader& reader, int framesPerBuffer, Consume&& consume) {
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(framesPerBuffer));
    for (;;) {
        const int frames = reader.ReadFrames(buffer);
        if (frames > 0) {
            consume(
                std::span<const std::int16_t>(buffer).first(2 * static_cast<std::size_t>(frames)));
        }
        if (frames < framesPerBuffer) {
            return reader.Error().empty();
        }
    }
}

}  // namespace sonotime
