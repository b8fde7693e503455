#include "CaptureBuffers.h"

#include <algorithm>
#include <cstring>

namespace sonotime {

void CaptureBuffers::Allocate(int frames) {
    framesPerBuffer = frames;
    for (auto& buffer : buffers) {
        buffer.assign(static_cast<std::size_t>(frames) * AudioFormat::Channels, 0);
    }
    for (auto& state : states) {
        state.store(Queued);
    }
    current = 0;
    framesFilled = 0;
    waitingForBuffer = false;
    overruns = 0;
    lostFrames = 0;
    deviceOverflows = 0;
    failureReason[0] = '\0';
    failureReported = false;
    CaptureNotification stale;
    while (notifications.Take(stale, std::chrono::milliseconds(0))) {
    }
}

void CaptureBuffers::Free() {
    for (auto& buffer : buffers) {
        std::vector<std::int16_t>().swap(buffer);
    }
    framesPerBuffer = 0;
}

void CaptureBuffers::DeliverFrames(std::span<const std::int16_t> interleavedFrames) {
    const std::int16_t* source = interleavedFrames.data();
    int framesLeft = static_cast<int>(interleavedFrames.size() / AudioFormat::Channels);
    while (framesLeft > 0) {
        if (waitingForBuffer) {
            if (states[current].load(std::memory_order_acquire) != Queued) {
                lostFrames.fetch_add(framesLeft, std::memory_order_relaxed);
                return;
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
        states[current].store(WithCaptureThread, std::memory_order_release);
        notifications.Post({CaptureMessage::Data, current, BufferBytes()});
        current ^= 1;
        framesFilled = 0;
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
    const std::size_t length = std::min(reason.size(), failureReason.size() - 1);
    std::memcpy(failureReason.data(), reason.data(), length);
    failureReason[length] = '\0';
    notifications.Post({CaptureMessage::Failed, 0, 0});
}

void CaptureBuffers::InputEnded() {
    notifications.Post({CaptureMessage::Ended, 0, 0});
}

void CaptureBuffers::HandBack(int buffer) {
    states[buffer].store(Queued, std::memory_order_release);
}

void CaptureBuffers::ReturnQueuedBuffers() {
    for (const int buffer : {current, current ^ 1}) {
        int expected = Queued;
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
