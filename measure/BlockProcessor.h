#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "InputChannel.h"
#include "ProcessingMode.h"
#include "ReferenceTables.h"

namespace sonotime {

// Reduces buffers of 16-bit stereo frames (left, right interleaved) to values, with
// the processing mode and the channel fixed at the start of a run. Only that channel
// is used. Every block starts from zero sums and counts; the one thing kept between
// buffers is the channel's last sample, against which FM demodulation tests a
// buffer's first frame.
class BlockProcessor {
  public:
    explicit BlockProcessor(const ReferenceTables& tables) : tables(tables) {}

    // Called at the start of a run, after the reference tables have been built. `trueRate` is
    // the card's frames a second (its nominal rate with the clock's correction): FM
    // demodulation counts its frequencies in it.
    void Start(ProcessingMode mode, double trueRate, InputChannel channel = InputChannel::Left) {
        processingMode = mode;
        framesPerSecond = trueRate;
        channelOffset = channel == InputChannel::Right ? 1 : 0;
        hasPreviousSample = false;
    }

    // Frames were lost before the next buffer: its first frame has no frame
    // before it to be tested against.
    void SkipLostFrames() { hasPreviousSample = false; }

    // Hands each value to `sink` in frame order. In the block modes only whole
    // blocks are reduced; frames after the last whole block are ignored.
    template <class Sink>
    void ProcessBuffer(std::span<const std::int16_t> interleavedFrames, double amplitudeSign,
                       Sink&& sink);

    // A raw value: the sample at full scale 1, with the amplitude sign.
    static double RawValue(std::int16_t sample, double sign) { return sample * sign / 32768; }

  private:
    template <class Sink>
    void ReduceRaw(const std::int16_t* frames, int frameCount, double sign, Sink& sink) const;
    template <class Sink>
    void ReduceAverage(const std::int16_t* frames, int frameCount, double sign, Sink& sink) const;
    template <class Sink>
    void ReduceFourier(const std::int16_t* frames, int frameCount, double sign, Sink& sink) const;
    template <class Sink>
    void ReduceFm(const std::int16_t* frames, int frameCount, Sink& sink);

    const ReferenceTables& tables;
    ProcessingMode processingMode = ProcessingMode::Raw;
    double framesPerSecond = 0.0;
    int channelOffset = 0;  // of the chosen channel's sample within a frame
    bool hasPreviousSample = false;
    std::int32_t previousSample = 0;
};

template <class Sink>
void BlockProcessor::ProcessBuffer(std::span<const std::int16_t> interleavedFrames,
                                   double amplitudeSign, Sink&& sink) {
    // The reductions read frames[2 * i], which is then frame i's sample of the
    // chosen channel.
    const std::int16_t* frames = interleavedFrames.data() + channelOffset;
    const int frameCount = static_cast<int>(interleavedFrames.size() / 2);
    switch (processingMode) {
        case ProcessingMode::Raw:
            ReduceRaw(frames, frameCount, amplitudeSign, sink);
            break;
        case ProcessingMode::Average:
            ReduceAverage(frames, frameCount, amplitudeSign, sink);
            break;
        case ProcessingMode::FourierAmplitude:
            ReduceFourier(frames, frameCount, amplitudeSign, sink);
            break;
        case ProcessingMode::FmDemodulation:
            ReduceFm(frames, frameCount, sink);
            break;
    }
}

template <class Sink>
void BlockProcessor::ReduceRaw(const std::int16_t* frames, int frameCount, double sign,
                               Sink& sink) const {
    for (int i = 0; i < frameCount; ++i) {
        sink(RawValue(frames[2 * i], sign));
    }
}

template <class Sink>
void BlockProcessor::ReduceAverage(const std::int16_t* frames, int frameCount, double sign,
                                   Sink& sink) const {
    const int length = tables.blockLength;
    for (int b = 0; b + length <= frameCount; b += length) {
        double sum = 0.0;
        for (int i = 0; i < length; ++i) {
            sum += frames[2 * (b + i)];
        }
        sink(sign * sum / length / 32768);
    }
}

template <class Sink>
void BlockProcessor::ReduceFourier(const std::int16_t* frames, int frameCount, double sign,
                                   Sink& sink) const {
    const int length = tables.blockLength;
    const double* cosTable = tables.cosTable.data();
    const double* sinTable = tables.sinTable.data();
    for (int b = 0; b + length <= frameCount; b += length) {
        double p = 0.0;
        double q = 0.0;
        for (int i = 0; i < length; ++i) {
            const double x = frames[2 * (b + i)];
            p += x * cosTable[i];
            q += x * sinTable[i];
        }
        const double amplitude = std::sqrt(p * p + q * q) / length / 32768;
        // With the sign inverted a weak carrier reads high, so an interrupted
        // beam counts as high for the detector.
        sink(sign > 0 ? amplitude : 1 - amplitude);
    }
}

template <class Sink>
void BlockProcessor::ReduceFm(const std::int16_t* frames, int frameCount, Sink& sink) {
    const int length = tables.blockLength;
    int b = 0;
    for (; b + length <= frameCount; b += length) {
        int crossings = 0;
        int first = 0;
        int last = 0;
        // A rising zero crossing: the frame before is not positive, this one is.
        // Frame 0 of the first buffer of a run has no frame before it.
        for (int e = b; e < b + length; ++e) {
            const bool hasBefore = e > 0 || hasPreviousSample;
            if (!hasBefore) {
                continue;
            }
            const std::int32_t before = e > 0 ? frames[2 * (e - 1)] : previousSample;
            if (before <= 0 && frames[2 * e] > 0) {
                if (crossings == 0) {
                    first = e;
                }
                last = e;
                ++crossings;
            }
        }
        double value = 0.0;
        if (last > first) {
            const auto crossingTime = [&](int e) {
                const std::int32_t before = e > 0 ? frames[2 * (e - 1)] : previousSample;
                const std::int32_t rise = frames[2 * e] - before;
                return (e - 1) - static_cast<double>(before) / rise;
            };
            // Whole periods times a whole rate are exact in a double, as they were counted in
            // integers before a rate could be corrected.
            const double periodsTimesRate = (crossings - 1) * framesPerSecond;
            value = periodsTimesRate / (crossingTime(last) - crossingTime(first));
        }
        sink(value);
    }
    if (b > 0) {
        previousSample = frames[2 * (b - 1)];
        hasPreviousSample = true;
    }
}

}  // namespace sonotime
