#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArrivalLog.h"
#include "ArrivalStamper.h"
#include "AudioDevice.h"
#include "CaptureBuffers.h"
#include "CaptureLoss.h"
#include "ClockCalibration.h"
#include "FlatInputWatch.h"
#include "FrameSink.h"
#include "MeasurementSession.h"

namespace sonotime {

// Runs a measurement from an AudioDevice: opens the carrier output and the
// capture, keeps the capture buffers in rotation and reduces every full buffer
// on a capture thread of its own, so the device's callback only copies frames.
// Sound lost because the capture thread fell behind moves the engine's clock on
// by its duration, so later times stay true.
//
// StartMeasurement and StopMeasurement are called from one thread (the user
// interface's), never from the callbacks: those run on the capture thread, which
// StopMeasurement waits for.
class LiveMeasurement {
  public:
    struct Callbacks {
        // After every buffer notification: redraw later, without erasing.
        std::function<void()> repaint;
        // The run ended by itself (failure, end of the source, frame limit);
        // StopMeasurement still has to be called to release the device.
        std::function<void()> runEnded;
    };

    // How the run ended by itself, if it did.
    enum class EndReason : int { None, DeviceFailed, NoSound, InputEnded, FrameLimit };

    LiveMeasurement(MeasurementEngine& engine, AcquisitionSettings& settings);
    ~LiveMeasurement();
    LiveMeasurement(const LiveMeasurement&) = delete;
    LiveMeasurement& operator=(const LiveMeasurement&) = delete;

    // Starts a run on `device` with the settings as they are now. If the capture
    // cannot be opened or started, returns the device's reason and stays idle; an
    // output that cannot be opened only leaves a Warning(). With `frameLimit` > 0
    // the run ends by itself once that many frames of sound (rounded up to whole
    // buffers) have come in, reduced or lost.
    DeviceStatus StartMeasurement(AudioDevice& device, Callbacks callbacks,
                                  std::int64_t frameLimit = 0);
    // Ends capture and playback, closes the device and frees the buffers once the
    // capture thread is done with them. The engine keeps its data.
    void StopMeasurement();

    // The handling of one notification, on the capture thread: a full buffer is
    // reduced into the engine and handed back to the device; one that is not full
    // (returned at stop) is dropped; every Data notification asks for a repaint,
    // and any other message does nothing.
    void CaptureCallback(const CaptureNotification& notification);

    // True from a successful start until the run ends or is stopped.
    bool IsRunning() const { return runActive.load(); }
    // Waits until the run ends by itself or `timeout` passes; true if it ended.
    bool WaitUntilEnded(std::chrono::milliseconds timeout) const;
    EndReason EndedBecause() const { return endReason.load(); }
    // Why the run stopped early because of the device, or empty.
    std::string Failure() const;
    // A problem that did not stop the run (the carrier output), or empty.
    const std::string& Warning() const { return warning; }

    std::int64_t Overruns() const { return buffers.Overruns(); }
    std::int64_t LostFrames() const { return buffers.LostFrames(); }
    std::int64_t DeviceOverflows() const { return buffers.DeviceOverflows(); }
    std::int64_t FramesReduced() const { return framesReduced.load(); }
    // Frames of sound the run has covered: reduced, or lost before a reduced buffer.
    std::int64_t FramesCovered() const { return framesCovered.load(); }
    // Everything lost so far in this run, for the status bar and the record command.
    CaptureLoss Loss() const;
    const MeasurementSession& Session() const { return session; }
    // The input has delivered one unchanging value for FlatInputWatch::NoticeSeconds up
    // to now (the window says so), or did at some time in the run (`record` does).
    bool InputFlatNow() const { return flatInput.FlatNow(); }
    bool InputWentFlat() const { return flatInput.WasFlat(); }

    // The input's frames a second of system time, once RateCheckSeconds of capture have come
    // in, when they are more than FarOffFraction off the nominal rate: a card that far off
    // makes every time wrong by as much and wants calibrating. Nothing otherwise (before, or
    // when the capture's stamps give no figure). Only a sound card's pace says anything: a
    // recording or the simulated gate keeps the system's.
    std::optional<ClockCalibration> FarOffRate() const;
    // RateCheckSeconds of capture have come in: FarOffRate can tell.
    bool RateCheckReady() const;
    static constexpr double RateCheckSeconds = 10.0;
    static constexpr double FarOffFraction = 0.005;

    // "Clear data" while measuring: the run ends before the next buffer and the next one begins
    // with it, on the same capture, its clock from 0. Call on the user interface's thread
    // while the run is active, holding the engines' locks, once the engines were reset for
    // the next run; from that buffer on the frames go to `sink`. WaitForNextRun waits for it.
    void BeginNextRun(FrameSink* sink);
    // True once the next run began (within `timeout`); `previousFrames` are the frames the run
    // before it covered.
    bool WaitForNextRun(std::chrono::milliseconds timeout, std::int64_t& previousFrames);

    // Keeping the run's sound: while set, every buffer that goes into the engine is
    // also handed to `sink` on the capture thread, after its reduction. Set or clear
    // it only while no run is active.
    void SetFrameSink(FrameSink* sink) { frameSink = sink; }
    // Gate B's engine and the passage log for runs with two gates: see
    // MeasurementSession::SetSecondGate. Set them only while no run is active.
    void SetSecondGate(MeasurementEngine* engineB, GatePassages* passages) {
        session.SetSecondGate(engineB, passages);
    }

    // Without a buffer for this long (plus two buffers' duration) the device is
    // taken to have failed.
    static constexpr std::chrono::milliseconds StallTimeout{2000};

  private:
    void CaptureThreadMain();
    void EndRun(EndReason reason);
    void StopCaptureThread();
    void ReleaseBuffers();

    MeasurementSession session;
    CaptureBuffers buffers;
    // Every delivery is stamped on its way into the buffers, for the rate check.
    ArrivalLog arrivals;
    ArrivalStamper stamper{arrivals, &buffers};
    std::vector<std::int16_t> carrierBuffer;
    AudioDevice* device = nullptr;
    bool carrierOpen = false;
    bool captureOpen = false;
    std::string deviceName;
    std::string warning;
    Callbacks callbacks;
    std::int64_t frameLimit = 0;
    std::chrono::milliseconds stallLimit{0};
    FrameSink* frameSink = nullptr;
    FlatInputWatch flatInput;

    std::thread captureThread;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> runActive{false};
    std::atomic<EndReason> endReason{EndReason::None};
    // Wake a caller waiting for the run to end, once it has.
    mutable std::mutex endMutex;
    mutable std::condition_variable endSignal;
    std::atomic<std::int64_t> framesReduced{0};
    std::atomic<std::int64_t> framesCovered{0};
    FrameSink* nextRunSink = nullptr;  // written under the engine's lock, read by the capture
    bool nextRunBegun = false;         // under endMutex
    std::int64_t previousRunFrames = 0;
};

}  // namespace sonotime
