#pragma once

#include <cstdint>

#include "AcquisitionSettings.h"
#include "PacedDevice.h"
#include "SimulatedGate.h"
#include "SimulatedRamp.h"

namespace sonotime {

// A sound card with a simulated light gate at its input, so that a machine without
// one shows the whole program working: one gate with a pendulum swinging through
// it on both channels, or two gates (A on the left channel, B on the right) with a
// cart running down a ramp through both. What a gate sends depends on the mode:
// with the carrier playing it passes the carrier on, dimmed while the flag blocks
// the beam; in FmDemodulation its tone rises in pitch while blocked; otherwise it
// sends a level that rises while blocked.
class SimulatedGateDevice final : public PacedDevice {
  public:
    // Levels as fractions of full scale, and the FM gate's tones in hertz.
    static constexpr double FreeLevel = 0.02;
    static constexpr double BlockedLevel = 0.35;
    static constexpr double CarrierGain = 0.6;   // the carrier as received through a free beam
    static constexpr double CarrierLeak = 0.03;  // what gets past the flag
    static constexpr double FreeTone = 4000.0;
    static constexpr double BlockedTone = 6000.0;
    static constexpr double ToneLevel = 0.5;
    static constexpr double NoiseLevel = 0.004;

    // `settings` tell the processing mode and whether two gates are measured at each start.
    explicit SimulatedGateDevice(const AcquisitionSettings& settings, double speed = 1.0)
        : PacedDevice(speed), settings(settings) {}
    ~SimulatedGateDevice() override { StopCapture(); }

    std::string Name() const override { return "the simulated gate"; }

  protected:
    DeviceStatus OpenSource(const AudioFormat& format) override;
    int Produce(std::span<std::int16_t> interleavedFrames) override;

  private:
    // One gate's sample for the frame at `frameIndex`, the beam `blocked` that much;
    // `tonePhase` is that gate's FM tone.
    double Sample(double blocked, double& tonePhase);

    const AcquisitionSettings& settings;
    bool twoGates = false;  // the ramp with two gates, not the pendulum
    ProcessingMode mode = ProcessingMode::Raw;
    SimulatedGate gate;
    std::int32_t sampleRate = 0;
    std::int64_t frameIndex = 0;
    double tonePhases[2] = {0.0, 0.0};  // of each channel's FM tone, in turns
};

}  // namespace sonotime
