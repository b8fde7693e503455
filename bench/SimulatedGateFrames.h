#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "AcquisitionSettings.h"
#include "CarrierBuffer.h"
#include "ReferenceTables.h"
#include "RunParameters.h"
#include "SimulatedGateDevice.h"

namespace sonotime {

// Hands `frames` of the simulated gate's sound, as the device records it with `settings`, to
// `take` a buffer of `framesPerBuffer` frames at a time, as fast as it is made (not at the pace
// of a sound card). In Fourier mode the carrier plays, as in a live run.
template <class Take>
void ProduceSimulatedGate(const AcquisitionSettings& settings, int framesPerBuffer,
                          std::int64_t frames, Take take) {
    // The frames go to `take`; nothing reaches the sink of a device that is never started.
    class DiscardingSink final : public CaptureSink {
      public:
        void DeliverFrames(std::span<const std::int16_t>) override {}
        void DeviceFailed(std::string_view) override {}
        void InputEnded() override {}
        void InputOverflowed() override {}
    };
    SimulatedGateDevice source(settings);
    DiscardingSink sink;
    const RunParameters run = RunParameters::From(settings);
    ReferenceTables tables;
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    std::vector<std::int16_t> carrier(static_cast<std::size_t>(run.framesPerBuffer) *
                                      AudioFormat::Channels);
    FillCarrierBuffer(carrier, tables);
    source.OpenCarrier(AudioFormat{settings.sampleRate}, carrier);
    if (run.processingMode == ProcessingMode::FourierAmplitude) {
        source.PlayCarrier();
    }
    source.OpenCapture(AudioFormat{settings.sampleRate}, framesPerBuffer, sink);
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(framesPerBuffer) *
                                     AudioFormat::Channels);
    for (std::int64_t done = 0; done < frames; done += framesPerBuffer) {
        source.ProduceUnpaced(buffer);
        take(std::span<const std::int16_t>(buffer));
    }
    source.CloseCapture();
    source.CloseCarrier();
}

}  // namespace sonotime
