/*
 * Carries recorded frames from the device's thread to the capture thread through a ring of
 * buffers. DeliverFrames fills the current buffer, marks it WithCaptureThread and posts it;
 * HandBack marks it Queued so that it can be filled again. If the next buffer is not back in time,
 * the device's thread does not wait but counts the frames it has to drop. Allocate prepares a run,
 * and ReturnQueuedBuffers belongs after the device has stopped, because it reads the filling
 * position.
 */
#include "CaptureBuffers.h"

#include <algorithm>
#include <cstring>

namespace sonotime {

void CaptureBuffers::Allocate(int frames, int valueFrames, int count) {
    framesPerBuffer = frames;
    framesPerValue = std::max(valueFrames, 1);
    // With a single buffer, the next one to fill would be the one just posted.
    bufferCount = std::clamp(count, 2, MaxBuffers);
    for (int i = 0; i < MaxBuffers; ++i) {
        if (i < bufferCount) {
            buffers[i].assign(static_cast<std::size_t>(frames) * AudioFormat::Channels, 0);
        } else {
            // The swap gives the memory back, which clear would not; an earlier run may have used
            // more buffers.
            std::vector<std::int16_t>().swap(buffers[i]);
        }
        states[i].store(Queued);
    }
    current = 0;
    framesFilled = 0;
    waitingForBuffer = false;
    framesLostBeforeCurrent = 0;
    overruns = 0;
    lostFrames = 0;
    deviceOverflows = 0;
    failureReason[0] = '\0';
    failureReported = false;
    CaptureNotification stale;
    // Messages left from an earlier run would be taken for this one's; the zero wait ends the loop
    // once the queue is empty.
    while (notifications.Take(stale, std::chrono::milliseconds(0))) {
    }
}

void CaptureBuffers::Free() {
    for (auto& buffer : buffers) {
        std::vector<std::int16_t>().swap(buffer);
    }
    framesPerBuffer = 0;
    bufferCount = 0;
}

// Keeps two counts: the gap before the next posted buffer, which starts again after each post, and
// the total since Allocate.
void CaptureBuffers::Lose(int frames) {
    framesLostBeforeCurrent += frames;
    lostFrames.fetch_add(frames, std::memory_order_relaxed);
}

void CaptureBuffers::DeliverFrames(std::span<const std::int16_t> interleavedFrames) {
    const std::int16_t* source = interleavedFrames.data();
    int framesLeft = static_cast<int>(interleavedFrames.size() / AudioFormat::Channels);
    while (framesLeft > 0) {
        if (waitingForBuffer) {
            if (states[current].load(std::memory_order_acquire) != Queued) {
                Lose(framesLeft);
                return;
            }
            // A value made of frames from both sides of a loss would belong to no
            // time at all: the loss goes on to the next value's first frame.
            const auto partial = static_cast<int>(framesLostBeforeCurrent % framesPerValue);
            // With 44 frames a value and 100 lost, partial is 12, so 32 more are dropped and the
            // loss becomes 132, three whole values. If the delivery ends sooner, waitingForBuffer
            // stays set and the next one goes on dropping.
            if (partial != 0) {
                const int dropped = std::min(framesLeft, framesPerValue - partial);
                Lose(dropped);
                source += dropped * AudioFormat::Channels;
                framesLeft -= dropped;
                continue;
            }
            waitingForBuffer = false;
        }
        const int count = std::min(framesLeft, framesPerBuffer - framesFilled);
        std::memcpy(buffers[current].data() + framesFilled * AudioFormat::Channels, source,
                    static_cast<std::size_t>(count) * AudioFormat::BytesPerFrame);
        source += count * AudioFormat::Channels;
        framesLeft -= count;
        framesFilled += count;
        if (framesFilled < framesPerBuffer) {
            continue;
        }
        // Marked before posting: the capture thread may hand the buffer back at once, and a later
        // store here would overwrite its Queued and keep the buffer out of use.
        states[current].store(WithCaptureThread, std::memory_order_release);
        notifications.Post({CaptureMessage::Data, current, BufferBytes(), framesLostBeforeCurrent});
        framesLostBeforeCurrent = 0;
        current = Next(current);
        framesFilled = 0;
        // Counted once per stall. Nothing is lost yet: if the buffer is back before more frames
        // come, filling simply goes on.
        if (states[current].load(std::memory_order_acquire) != Queued) {
            overruns.fetch_add(1, std::memory_order_relaxed);
            waitingForBuffer = true;
        }
    }
}

void CaptureBuffers::DeviceFailed(std::string_view reason) {
    if (failureReported.exchange(true)) {
        return;
    }
    // Cut to leave room for the closing zero, and written before the message is posted so that the
    // text is there when the message is taken.
    const std::size_t length = std::min(reason.size(), failureReason.size() - 1);
    std::memcpy(failureReason.data(), reason.data(), length);
    failureReason[length] = '\0';
    notifications.Post({CaptureMessage::Failed, 0, 0});
}

void CaptureBuffers::InputEnded() {
    notifications.Post({CaptureMessage::Ended, 0, 0});
}

void CaptureBuffers::HandBack(int buffer) {
    // The release pairs with the acquire in DeliverFrames: the reading of the old frames is over
    // before new ones overwrite them.
    states[buffer].store(Queued, std::memory_order_release);
}

void CaptureBuffers::ReturnQueuedBuffers() {
    int buffer = current;
    for (int i = 0; i < bufferCount; ++i, buffer = Next(buffer)) {
        int expected = Queued;
        // Takes only buffers that are still Queued; the others have been posted already. The
        // part-filled one comes first, 100 frames as 400 bytes, and the rest follow with 0 bytes.
        if (states[buffer].compare_exchange_strong(expected, WithCaptureThread)) {
            const int frames = buffer == current && !waitingForBuffer ? framesFilled : 0;
            notifications.Post({CaptureMessage::Data, buffer, frames * AudioFormat::BytesPerFrame});
        }
    }
}

void CaptureBuffers::PostMessage(CaptureMessage message) {
    notifications.Post({message, 0, 0});
}

std::string CaptureBuffers::FailureReason() const {
    return failureReason.data();
}

}  // namespace sonotime
