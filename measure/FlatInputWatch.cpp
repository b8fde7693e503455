/*
 * Counts how many frames in a row hold one value in both channels, and publishes the verdict
 * through atomics after each call to Take. The count carries over from one buffer to the next.
 */
#include "FlatInputWatch.h"

namespace sonotime {

void FlatInputWatch::Start(std::int32_t sampleRate) {
    // Widened before multiplying; at 48000 frames a second this is 240000 frames.
    noticeFrames = static_cast<std::int64_t>(NoticeSeconds) * sampleRate;
    flatFrames = 0;
    flatValue = 0;
    flatNow = false;
    wasFlat = false;
}

void FlatInputWatch::Take(std::span<const std::int16_t> interleavedFrames) {
    for (std::size_t i = 0; i + 1 < interleavedFrames.size(); i += 2) {
        const std::int16_t left = interleavedFrames[i];
        const std::int16_t right = interleavedFrames[i + 1];
        if (left == flatValue && right == flatValue) {
            ++flatFrames;
        } else {
            // A new flat stretch may begin with this frame.
            flatValue = right;
            flatFrames = left == right ? 1 : 0;
        }
    }
    // A limit of zero, as before the first Start, never reports a flat input.
    const bool flat = noticeFrames > 0 && flatFrames >= noticeFrames;
    flatNow.store(flat, std::memory_order_relaxed);
    if (flat) {
        wasFlat.store(true, std::memory_order_relaxed);
    }
}

}  // namespace sonotime
