/*
 * Runs one capture whose deliveries are stamped into a log, and fits the sample rate to those
 * stamps. Start connects the stamper to the device, Current can be asked repeatedly meanwhile, and
 * Finish takes a last fit before closing. A non-null device pointer marks an open capture.
 */
#include "ClockCalibrationCapture.h"

#include <cmath>

#include "SampleClockFit.h"

namespace sonotime {

DeviceStatus ClockCalibrationCapture::Start(AudioDevice& audioDevice, std::int32_t rate,
                                            double seconds, CaptureSink* next) {
    Stop();
    nominalRate = rate;
    // A second more than asked for: the first stamps come late, while the device starts.
    log.Allocate(rate, seconds + 1.0);
    stamper.Restart(next);
    startNanos = clock().monotonicNanos;
    const AudioFormat format{rate};
    const int framesPerBuffer = static_cast<int>(std::lround(rate * BufferSeconds));
    DeviceStatus status = audioDevice.OpenCapture(format, framesPerBuffer, stamper);
    if (!status.Ok()) {
        return status;
    }
    // Set only after a successful open, so Stop closes nothing that failed to open, yet before
    // StartCapture, so a failed start is still closed.
    device = &audioDevice;
    status = device->StartCapture();
    if (!status.Ok()) {
        Stop();
    }
    return status;
}

double ClockCalibrationCapture::ElapsedSeconds() const {
    if (device == nullptr) {
        return 0.0;
    }
    return static_cast<double>(clock().monotonicNanos - startNanos) / 1e9;
}

ClockCalibration ClockCalibrationCapture::Current() const {
    const std::vector<ArrivalStamp> stamps = log.Stamps();
    ClockCalibration result = SampleClockFit::Fit(stamps, nominalRate);
    // Device failure outranks lost input, and either replaces the fit's own verdict: figures stand
    // only while problem is empty.
    if (stamper.Failed()) {
        result.problem = "the input failed: " + stamper.FailureReason();
    } else if (stamper.Overflows() > 0) {
        result.problem = "the sound card lost input " + std::to_string(stamper.Overflows()) +
                         (stamper.Overflows() == 1 ? " time" : " times") +
                         " (the machine was too busy): the frames it dropped would bend the rate; "
                         "calibrate again";
    } else if (stamps.empty()) {
        result.problem = "no sound came in from the input";
    }
    return result;
}

ClockCalibration ClockCalibrationCapture::Finish() {
    // Deliveries end before the last fit, so it covers the whole capture.
    if (device != nullptr) {
        device->StopCapture();
    }
    ClockCalibration result = Current();
    Stop();
    return result;
}

void ClockCalibrationCapture::Stop() {
    if (device == nullptr) {
        return;
    }
    device->StopCapture();
    device->CloseCapture();
    device = nullptr;
}

}  // namespace sonotime
