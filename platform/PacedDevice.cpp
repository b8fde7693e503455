/*
 * Turns a software source into a timed capture stream: a thread sleeps until the next chunk would
 * have been recorded, has Produce fill it and delivers it to the sink. OpenCapture sets up the
 * source, sink and chunk this thread uses, so it comes before StartCapture. StopCapture joins the
 * thread and must come before CloseCapture, which clears the sink.
 */
#include "PacedDevice.h"

#include <algorithm>
#include <chrono>

#include "RealtimeScheduling.h"

namespace sonotime {

PacedDevice::~PacedDevice() {
    StopCapture();
}

DeviceStatus PacedDevice::OpenCarrier(const AudioFormat&,
                                      std::span<const std::int16_t> carrierFrames) {
    carrier = carrierFrames;
    carrierPlaying = false;
    return DeviceStatus::Success();
}

DeviceStatus PacedDevice::PlayCarrier() {
    // An empty carrier never counts as playing, which keeps CarrierSample from a modulo by zero.
    carrierPlaying = !carrier.empty();
    return DeviceStatus::Success();
}

void PacedDevice::CloseCarrier() {
    carrierPlaying = false;
    carrier = {};
}

DeviceStatus PacedDevice::OpenCapture(const AudioFormat& captureFormat, int,
                                      CaptureSink& captureSink) {
    format = captureFormat;
    if (DeviceStatus status = OpenSource(format); !status.Ok()) {
        return status;
    }
    sink = &captureSink;
    // Chunks of 10 ms, about what a sound card's callback brings.
    const int chunkFrames = std::max(1, format.sampleRate / 100);
    chunk.assign(static_cast<std::size_t>(chunkFrames) * AudioFormat::Channels, 0);
    return DeviceStatus::Success();
}

DeviceStatus PacedDevice::StartCapture() {
    stopRequested = false;
    thread = std::thread([this] { Run(); });
    return DeviceStatus::Success();
}

void PacedDevice::StopCapture() {
    if (thread.joinable()) {
        // The flag is read only between chunks, so the join may wait out a sleep and a delivery.
        stopRequested = true;
        thread.join();
    }
}

void PacedDevice::CloseCapture() {
    CloseSource();
    sink = nullptr;
}

void PacedDevice::PrepareCaptureThread() {
    RequestRealtimeScheduling(CaptureThreadPriority);
}

std::int16_t PacedDevice::CarrierSample(std::int64_t frameIndex) const {
    if (!carrierPlaying) {
        return 0;
    }
    const std::int64_t carrierFrames = static_cast<std::int64_t>(carrier.size()) / 2;
    // Samples are interleaved, so the left one has an even index: with 480 carrier frames, frame
    // 1000 wraps to 40 and reads index 80.
    return carrier[2 * static_cast<std::size_t>(frameIndex % carrierFrames)];
}

void PacedDevice::Run() {
    // This thread plays the sound card, whose recording a busy machine does not
    // delay either.
    RequestRealtimeScheduling(DeviceThreadPriority);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const int chunkFrames = static_cast<int>(chunk.size()) / AudioFormat::Channels;
    std::int64_t framesSent = 0;
    while (!stopRequested.load()) {
        // A chunk is handed over once the sound it holds would have been recorded.
        const double due = (framesSent + chunkFrames) / (format.sampleRate * speed);
        // Due times count from the start, not the last wake-up, so delays do not add up.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(due)));
        const int made = Produce(chunk);
        if (made < 0) {
            sink->DeviceFailed(SourceError());
            return;
        }
        if (made > 0) {
            sink->DeliverFrames(
                std::span(chunk).first(static_cast<std::size_t>(made) * AudioFormat::Channels));
        }
        framesSent += made;
        // A short chunk, even an empty one, marks the source's end; its frames have already been
        // delivered.
        if (made < chunkFrames) {
            sink->InputEnded();
            return;
        }
    }
}

}  // namespace sonotime
