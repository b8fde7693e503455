#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "SoundFileReader.h"
#include "SoundGap.h"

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

// A run's kept sound handed to `consume(frames, framesLostBefore)` in the buffers the live run
// took, with the sound it lost on the way in (`gaps`) put back where it met it (see
// ReadWithGaps), as MeasurementSession::ProcessBuffer takes them. Returns false on a read
// error, whose reason is in reader.Error().
template <class Consume>
bool StreamWithGaps(SoundFileReader& reader, int framesPerBuffer, std::int64_t framesPerValue,
                    std::span<const SoundGap> gaps, Consume&& consume) {
    const GappedReadOutcome outcome = ReadWithGaps(
        gaps, framesPerBuffer, framesPerValue,
        [&reader](std::span<std::int16_t> frames) {
            const int read = reader.ReadFrames(frames);
            const bool whole = static_cast<std::size_t>(read) * 2 == frames.size();
            return whole || reader.Error().empty() ? read : -1;
        },
        [&consume](std::span<const std::int16_t> frames, std::int64_t framesLostBefore) {
            consume(frames, framesLostBefore);
            return true;
        });
    return outcome == GappedReadOutcome::Done;
}

}  // namespace sonotime
