#pragma once

#include <cstdint>

#include "ArrivalLog.h"
#include "ArrivalStamper.h"
#include "AudioDevice.h"
#include "ClockCalibration.h"

namespace sonotime {

// Measures a capture device's true sample rate against the system's monotonic clock: captures
// as a run does (no carrier is played), stamps every delivery in the device's callback and fits
// the rate to the stamps (SampleClockFit) whenever asked, so a window can show it converge.
// Start, Current and Finish are called from one thread; the device delivers on its own.
class ClockCalibrationCapture {
  public:
    // The shortest calibration worth keeping, and the length recommended.
    static constexpr double MinSeconds = 60.0;
    static constexpr double RecommendedSeconds = 600.0;
    // Frames handed to the device as its buffer size: about 0.1 s, as a run's.
    static constexpr double BufferSeconds = 0.1;

    explicit ClockCalibrationCapture(ArrivalStamper::ClockReader clock = &ReadSystemClocks)
        : stamper(log, nullptr, clock), clock(clock) {}
    ~ClockCalibrationCapture() { Stop(); }
    ClockCalibrationCapture(const ClockCalibrationCapture&) = delete;
    ClockCalibrationCapture& operator=(const ClockCalibrationCapture&) = delete;

    // Opens and starts the capture at `nominalRate` for up to `seconds`; `next`, when given,
    // takes every delivered frame too (on the device's thread). On failure returns the device's
    // reason and stays idle.
    DeviceStatus Start(AudioDevice& device, std::int32_t nominalRate, double seconds,
                       CaptureSink* next = nullptr);
    // Seconds of system time since the first buffer arrived (0 before it).
    double ElapsedSeconds() const;
    // The capture cannot go on: the device failed or the source ended.
    bool Stopped() const { return stamper.Failed() || stamper.Ended(); }
    // The figures from what has come in so far, or the reason there are none.
    ClockCalibration Current() const;
    // Stops the capture and returns the figures of all of it. A capture that lost input on
    // the way or whose device failed has none.
    ClockCalibration Finish();
    // Ends the capture and closes the device; nothing is measured.
    void Stop();

    const ArrivalLog& Log() const { return log; }

  private:
    ArrivalLog log;
    ArrivalStamper stamper;
    ArrivalStamper::ClockReader clock;
    AudioDevice* device = nullptr;
    std::int32_t nominalRate = 0;
    std::int64_t startNanos = 0;
};

}  // namespace sonotime
