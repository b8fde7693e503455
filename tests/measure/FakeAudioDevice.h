/*
 * Stands in for sound hardware by logging the carrier and capture calls by name in `calls`, so
 * that tests can compare their order as well as their number, and by keeping the carrier samples,
 * the buffer size and the sink it was given. A failure is scripted by setting the matching error
 * text before the run starts. Deliver goes through the stored sink, so it may be called only after
 * OpenCapture and before CloseCapture.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AudioDevice.h"

namespace sonotime::testing {

// An AudioDevice driven by the test: the test's thread plays the device's thread
// and hands frames to the sink with Deliver.
class FakeAudioDevice : public AudioDevice {
  public:
    std::string openCaptureError;
    std::string startCaptureError;
    std::string openCarrierError;

    std::vector<std::string> calls;
    std::vector<std::int16_t> carrier;  // copy taken at OpenCarrier
    int framesPerBuffer = 0;
    CaptureSink* sink = nullptr;

    std::string Name() const override { return "fake input"; }
    DeviceStatus OpenCarrier(const AudioFormat&, std::span<const std::int16_t> frames) override {
        calls.push_back("OpenCarrier");
        carrier.assign(frames.begin(), frames.end());
        return DeviceStatus::Failure(openCarrierError);
    }
    DeviceStatus PlayCarrier() override {
        calls.push_back("PlayCarrier");
        return DeviceStatus::Success();
    }
    void CloseCarrier() override { calls.push_back("CloseCarrier"); }
    DeviceStatus OpenCapture(const AudioFormat&, int frames, CaptureSink& captureSink) override {
        calls.push_back("OpenCapture");
        framesPerBuffer = frames;
        // Set before the scripted status is returned, so even an open reported as failed leaves
        // the sink in place until CloseCapture.
        sink = &captureSink;
        return DeviceStatus::Failure(openCaptureError);
    }
    DeviceStatus StartCapture() override {
        calls.push_back("StartCapture");
        return DeviceStatus::Failure(startCaptureError);
    }
    void StopCapture() override { calls.push_back("StopCapture"); }
    void CloseCapture() override {
        calls.push_back("CloseCapture");
        sink = nullptr;
    }

    // `frames` frames whose left samples count up from `first`.
    void Deliver(int frames, int first = 0) {
        // The vector starts zeroed and only even indices are written, so Deliver(3, 10) hands over
        // 10, 0, 11, 0, 12, 0.
        std::vector<std::int16_t> data(2 * static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            data[2 * i] = static_cast<std::int16_t>(first + i);
        }
        sink->DeliverFrames(data);
    }
};

}  // namespace sonotime::testing
