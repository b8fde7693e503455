/*
 * Computes the sound of simulated light gates frame by frame. Produce turns frameIndex into
 * seconds, asks the pendulum or the ramp how far the beam is covered, and has Sample turn that
 * into a signal for the current mode. OpenSource must run first: it sets the rate that Produce
 * divides by and restarts the clock, tone phases and noise.
 */
#include "SimulatedGateDevice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonotime {

DeviceStatus SimulatedGateDevice::OpenSource(const AudioFormat& format) {
    // Copied at each start, so a change to the shared settings during a run takes effect only at
    // the next one.
    mode = settings.processingMode;
    twoGates = settings.twoGates;
    sampleRate = format.sampleRate;
    frameIndex = 0;
    tonePhases[0] = tonePhases[1] = 0.0;
    gate = SimulatedGate();
    return DeviceStatus::Success();
}

int SimulatedGateDevice::Produce(std::span<std::int16_t> interleavedFrames) {
    const int frames = static_cast<int>(interleavedFrames.size() / AudioFormat::Channels);
    const auto toSample = [](double value) {
        return static_cast<std::int16_t>(
            std::lround(std::clamp(value * 32768.0, -32768.0, 32767.0)));
    };
    for (int i = 0; i < frames; ++i) {
        const double seconds = static_cast<double>(frameIndex) / sampleRate;
        if (!twoGates) {
            const std::int16_t value =
                toSample(Sample(SimulatedGate::Blocked(seconds), tonePhases[0]));
            interleavedFrames[2 * i] = value;
            interleavedFrames[2 * i + 1] = value;
        } else {
            interleavedFrames[2 * i] =
                toSample(Sample(SimulatedRamp::BlockedA(seconds), tonePhases[0]));
            interleavedFrames[2 * i + 1] =
                toSample(Sample(SimulatedRamp::BlockedB(seconds), tonePhases[1]));
        }
        ++frameIndex;
    }
    return frames;
}

double SimulatedGateDevice::Sample(double blocked, double& tonePhase) {
    const double noise = NoiseLevel * gate.Noise();
    switch (mode) {
        case ProcessingMode::FourierAmplitude: {
            // A fully covered beam still passes 1 - 0.97 * 1 = 0.03 of the carrier.
            const double transmission = 1.0 - (1.0 - CarrierLeak) * blocked;
            return CarrierGain * transmission * CarrierSample(frameIndex) / 32768.0 + noise;
        }
        case ProcessingMode::FmDemodulation: {
            // The phase is summed in cycles, not computed from the time, so a change of pitch
            // causes no jump. Half covered, the tone is 4000 + 2000 * 0.5 = 5000 Hz.
            tonePhase += (FreeTone + (BlockedTone - FreeTone) * blocked) / sampleRate;
            tonePhase -= std::floor(tonePhase);
            return ToneLevel * std::sin(2 * std::numbers::pi * tonePhase) + noise;
        }
        default:
            return FreeLevel + (BlockedLevel - FreeLevel) * blocked + noise;
    }
}

}  // namespace sonotime
