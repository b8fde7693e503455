#include "LiveMeasurement.h"

#include <cmath>
#include <cstdio>

#include "CarrierBuffer.h"
#include "SampleClockFit.h"

namespace sonotime {

LiveMeasurement::LiveMeasurement(MeasurementEngine& engine, AcquisitionSettings& settings)
    : session(engine, settings) {}

LiveMeasurement::~LiveMeasurement() {
    StopMeasurement();
}

DeviceStatus LiveMeasurement::StartMeasurement(AudioDevice& audioDevice, Callbacks newCallbacks,
                                               std::int64_t newFrameLimit) {
    StopMeasurement();
    // Reference tables, buffer size, engine reset and set-up, running = true.
    session.Start();
    const RunParameters& run = session.Run();
    device = &audioDevice;
    deviceName = device->Name();
    callbacks = std::move(newCallbacks);
    warning.clear();
    endReason = EndReason::None;
    framesReduced = 0;
    framesCovered = 0;
    flatInput.Start(run.sampleRate);
    frameLimit = newFrameLimit;
    const double bufferSeconds = static_cast<double>(run.framesPerBuffer) / run.sampleRate;
    stallLimit = StallTimeout + std::chrono::milliseconds(static_cast<int>(2000 * bufferSeconds));

    // Everything the run needs is allocated here; the capture path allocates nothing.
    carrierBuffer.assign(static_cast<std::size_t>(run.framesPerBuffer) * AudioFormat::Channels, 0);
    buffers.Allocate(run.framesPerBuffer, run.framesPerValue, run.captureBufferCount);
    // Stamps for a few times the check's span: the first seconds may come late, in a burst.
    arrivals.Allocate(run.sampleRate, 3 * RateCheckSeconds);
    stamper.Restart(&buffers);
    FillCarrierBuffer(carrierBuffer, session.Tables());

    const AudioFormat format{run.sampleRate};
    // The output is opened in every mode, but it must never keep the input from
    // working: a failure here is only a warning.
    if (DeviceStatus output = device->OpenCarrier(format, carrierBuffer); output.Ok()) {
        carrierOpen = true;
    } else {
        warning = output.error;
    }

    DeviceStatus capture = device->OpenCapture(format, run.framesPerBuffer, stamper);
    if (capture.Ok()) {
        captureOpen = true;
        buffers.PostMessage(CaptureMessage::Open);
        stopRequested = false;
        runActive = true;
        captureThread = std::thread([this] { CaptureThreadMain(); });
        if (carrierOpen && run.processingMode == ProcessingMode::FourierAmplitude) {
            if (DeviceStatus play = device->PlayCarrier(); !play.Ok()) {
                warning = play.error;
            }
        }
        capture = device->StartCapture();
    }
    if (!capture.Ok()) {
        StopMeasurement();
        return capture;
    }
    return DeviceStatus::Success();
}

void LiveMeasurement::StopMeasurement() {
    if (device == nullptr) {
        return;
    }
    runActive = false;
    session.Stop();
    if (captureOpen) {
        // The device hands back what it still holds, the partly filled buffer
        // first; the capture thread drops those that are not full.
        device->StopCapture();
        buffers.ReturnQueuedBuffers();
        device->CloseCapture();
        buffers.PostMessage(CaptureMessage::Close);
        captureOpen = false;
    }
    if (carrierOpen) {
        device->CloseCarrier();
        carrierOpen = false;
    }
    // Only once the capture thread has handled the last notification may the
    // buffers go.
    StopCaptureThread();
    ReleaseBuffers();
    device = nullptr;
}

void LiveMeasurement::CaptureCallback(const CaptureNotification& notification) {
    if (notification.message != CaptureMessage::Data) {
        return;
    }
    if (notification.bytesRecorded == buffers.BufferBytes()) {
        // The reduction must end before the device comes back to this buffer, one
        // buffer's duration from now. The device writes into it again only after it
        // has been handed back, so a late reduction shows up as an overrun instead
        // of as frames overwritten while they are being read.
        // Buffers posted before a stop are still reduced; after the run ended by
        // itself nothing more goes into the engine.
        if (endReason.load() == EndReason::None) {
            std::int64_t lostBefore = notification.framesLostBefore;
            if (session.ProcessBuffer(buffers.Frames(notification.buffer), lostBefore)) {
                // The first buffer of the next run: what was lost before it was the last run's.
                lostBefore = 0;
                frameSink = nextRunSink;
                const std::int64_t previous = framesCovered.exchange(0);
                {
                    const std::lock_guard lock(endMutex);
                    previousRunFrames = previous;
                    nextRunBegun = true;
                }
                endSignal.notify_all();
            }
            flatInput.Take(buffers.Frames(notification.buffer));
            if (frameSink != nullptr) {
                if (lostBefore > 0) {
                    frameSink->LoseFrames(lostBefore);
                }
                frameSink->KeepFrames(buffers.Frames(notification.buffer));
            }
            framesReduced.fetch_add(buffers.FramesPerBuffer());
            const std::int64_t step = buffers.FramesPerBuffer() + lostBefore;
            const std::int64_t covered = framesCovered.fetch_add(step) + step;
            if (frameLimit > 0 && covered >= frameLimit) {
                EndRun(EndReason::FrameLimit);
            }
        }
        buffers.HandBack(notification.buffer);
    }
    if (callbacks.repaint) {
        callbacks.repaint();
    }
}

void LiveMeasurement::BeginNextRun(FrameSink* sink) {
    nextRunSink = sink;
    {
        const std::lock_guard lock(endMutex);
        nextRunBegun = false;
    }
    session.RestartWithNextBuffer();
}

bool LiveMeasurement::WaitForNextRun(std::chrono::milliseconds timeout,
                                     std::int64_t& previousFrames) {
    std::unique_lock lock(endMutex);
    const bool begun = endSignal.wait_for(lock, timeout, [this] {
        return nextRunBegun || endReason.load() != EndReason::None;
    }) && nextRunBegun;
    previousFrames = begun ? previousRunFrames : framesCovered.load();
    return begun;
}

bool LiveMeasurement::WaitUntilEnded(std::chrono::milliseconds timeout) const {
    // Woken by the end itself: a caller waiting minutes for a run costs no wake-ups meanwhile.
    std::unique_lock lock(endMutex);
    return endSignal.wait_for(lock, timeout,
                              [this] { return endReason.load() != EndReason::None; });
}

bool LiveMeasurement::RateCheckReady() const {
    const std::vector<ArrivalStamp> stamps = arrivals.Stamps();
    return stamps.size() >= 2 &&
           stamps.back().monotonicNanos - stamps.front().monotonicNanos >= RateCheckSeconds * 1e9;
}

std::optional<ClockCalibration> LiveMeasurement::FarOffRate() const {
    if (!RateCheckReady()) {
        return std::nullopt;
    }
    const std::vector<ArrivalStamp> stamps = arrivals.Stamps();
    ClockCalibration rate = SampleClockFit::Fit(stamps, arrivals.NominalRate());
    if (!rate.Ok() || std::abs(rate.ppm) <= FarOffFraction * 1e6) {
        return std::nullopt;
    }
    return rate;
}

CaptureLoss LiveMeasurement::Loss() const {
    return {buffers.Overruns(), buffers.LostFrames(), buffers.DeviceOverflows(),
            session.Run().TrueRate()};
}

std::string LiveMeasurement::Failure() const {
    switch (endReason.load()) {
        case EndReason::DeviceFailed:
            return deviceName + " failed: " + buffers.FailureReason();
        case EndReason::NoSound: {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", stallLimit.count() / 1000.0);
            return "no sound came from " + deviceName + " for " + seconds + " s";
        }
        default:
            return {};
    }
}

void LiveMeasurement::CaptureThreadMain() {
    device->PrepareCaptureThread();
    NotificationQueue& queue = buffers.Notifications();
    auto lastBuffer = std::chrono::steady_clock::now();
    // Checked often enough to notice a stalled device soon after the limit.
    const auto poll = std::chrono::milliseconds(100);
    for (;;) {
        CaptureNotification notification;
        const auto waitStart = std::chrono::steady_clock::now();
        const bool taken = queue.Take(notification, poll);
        // A wait that overran its poll by far means this whole process was held
        // (stopped, suspended, starved): the device is not to blame for that
        // time, and what it recorded meanwhile may still be on its way.
        if (const auto now = std::chrono::steady_clock::now(); now - waitStart > 5 * poll) {
            lastBuffer = now;
        }
        if (taken) {
            switch (notification.message) {
                case CaptureMessage::Failed:
                    EndRun(EndReason::DeviceFailed);
                    break;
                case CaptureMessage::Ended:
                    EndRun(EndReason::InputEnded);
                    break;
                default:
                    if (notification.message == CaptureMessage::Data) {
                        lastBuffer = std::chrono::steady_clock::now();
                    }
                    CaptureCallback(notification);
            }
            continue;
        }
        if (stopRequested.load()) {
            // Everything posted before the request is visible now.
            while (queue.Take(notification, std::chrono::milliseconds(0))) {
                CaptureCallback(notification);
            }
            return;
        }
        if (runActive.load() && std::chrono::steady_clock::now() - lastBuffer > stallLimit) {
            EndRun(EndReason::NoSound);
        }
    }
}

void LiveMeasurement::EndRun(EndReason reason) {
    if (!runActive.exchange(false)) {
        return;
    }
    session.Stop();
    {
        // Under the lock, so that a caller between its look at the reason and its wait is woken.
        const std::lock_guard lock(endMutex);
        endReason = reason;
    }
    endSignal.notify_all();
    if (callbacks.runEnded) {
        callbacks.runEnded();
    }
}

void LiveMeasurement::StopCaptureThread() {
    if (!captureThread.joinable()) {
        return;
    }
    stopRequested = true;
    buffers.Notifications().Wake();
    captureThread.join();
}

void LiveMeasurement::ReleaseBuffers() {
    buffers.Free();
    std::vector<std::int16_t>().swap(carrierBuffer);
}

}  // namespace sonotime
