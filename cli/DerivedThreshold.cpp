/*
 * Derives detector thresholds by reducing a recording as a measurement would and feeding the
 * values to the rule in AutoThreshold.h. The rule calls a lambda for each pass, and each call
 * opens and reduces the file afresh, so no values are stored here. The lambda returns nothing to
 * the rule, so a read failure is kept in a flag beside it and checked before the rule's choice is
 * used.
 */
#include "DerivedThreshold.h"

#include <array>
#include <vector>

#include "AcquisitionSettings.h"
#include "AutoThreshold.h"
#include "BlockProcessor.h"
#include "RecordingStream.h"
#include "ReferenceTables.h"
#include "RunParameters.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// Reduces the whole recording once, exactly as the measurement will, each of `channels` by a
// processor of its own in the same buffers, and hands every value of channels[k] to
// `take(k, value)`.
template <class Take>
bool ReduceRecording(const std::string& path, const AcquisitionSettings& settings,
                     std::span<const InputChannel> channels, std::string& failure, Take take) {
    SoundFileReader reader;
    if (!reader.Open(path)) {
        failure = reader.Error();
        return false;
    }
    const RunParameters run = RunParameters::From(settings);
    ReferenceTables tables;
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    std::vector<BlockProcessor> processors;
    // Room for all is made first, so no started processor is moved while later ones are added.
    processors.reserve(channels.size());
    for (const InputChannel channel : channels) {
        processors.emplace_back(tables).Start(run.processingMode, run.TrueRate(), channel);
    }
    const double sign = settings.amplitudeSign.load();
    if (!StreamInBuffers(reader, run.framesPerBuffer, [&](std::span<const std::int16_t> frames) {
            // Within a buffer `take` gets all of channel 0's values before channel 1's, so values
            // are in time order only per channel.
            for (std::size_t k = 0; k < processors.size(); ++k) {
                processors[k].ProcessBuffer(frames, sign, [&](double value) { take(k, value); });
            }
        })) {
        // `take` may already have had values by now; the caller must discard what it gathered.
        failure = reader.Error();
        return false;
    }
    return true;
}

// The threshold `choice` gives, or nothing with why in `failure`.
std::optional<DerivedThreshold> Derived(const AutoThresholdChoice& choice, std::string& failure) {
    if (!choice.Found()) {
        failure = "--auto-threshold finds no two levels in it: " + AutoThresholdRefusal(choice);
        return std::nullopt;
    }
    DerivedThreshold derived;
    derived.levels = *choice.levels;
    derived.threshold = choice.band.threshold;
    derived.hysteresis = choice.band.hysteresis;
    return derived;
}

}  // namespace

std::optional<DerivedThreshold> DeriveThreshold(const std::string& path,
                                                const AcquisitionSettings& settings,
                                                InputChannel channel, std::string& failure) {
    bool read = true;
    const InputChannel one[] = {channel};
    const AutoThresholdChoice choice = AutoThresholdOver([&](auto take) {
        // Once a pass has failed, `read &&` skips the later ones, so `failure` keeps the first
        // reason.
        read = read && ReduceRecording(path, settings, one, failure,
                                       [&](std::size_t, double value) { take(value); });
    });
    if (!read) {
        return std::nullopt;
    }
    return Derived(choice, failure);
}

BothGatesThresholds DeriveThresholds(const std::string& path, const AcquisitionSettings& settings) {
    BothGatesThresholds both;
    bool read = true;
    // Each of the rule's two passes reads the recording once for both gates.
    const InputChannel gates[] = {InputChannel::Left, InputChannel::Right};
    const auto choices = AutoThresholdOverEach<2>([&](auto take) {
        read = read && ReduceRecording(path, settings, gates, both.failureA, take);
    });
    // After a failed read the choices rest on partial values, so both gates stay empty and only
    // failureA is filled.
    if (read) {
        both.a = Derived(choices[0], both.failureA);
        both.b = Derived(choices[1], both.failureB);
    }
    return both;
}

}  // namespace sonotime
