/*
 * Copies one channel out of interleaved frames into storage sized beforehand; the release store of
 * the count makes those samples visible to a reader in Samples.
 */
#include "ChannelRecorder.h"

#include <algorithm>

namespace sonotime {

void ChannelRecorder::Allocate(int keptChannel, std::int64_t frames) {
    channel = keptChannel;
    samples.assign(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)), 0);
    kept = 0;
}

void ChannelRecorder::DeliverFrames(std::span<const std::int16_t> interleavedFrames) {
    std::int64_t count = kept.load(std::memory_order_relaxed);
    const auto room = static_cast<std::int64_t>(samples.size());
    // Each call starts again at the channel's offset, so a delivery must begin with a whole frame.
    for (std::size_t i = static_cast<std::size_t>(channel);
         i < interleavedFrames.size() && count < room; i += AudioFormat::Channels) {
        samples[static_cast<std::size_t>(count++)] = interleavedFrames[i];
    }
    kept.store(count, std::memory_order_release);
}

}  // namespace sonotime
