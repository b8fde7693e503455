#include "DerivedThreshold.h"

#include "AcquisitionSettings.h"
#include "AutoThreshold.h"
#include "BlockProcessor.h"
#include "RecordingStream.h"
#include "ReferenceTables.h"
#include "RunParameters.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// Reduces the whole recording once, exactly as the measurement will, and hands
// every value to `take`.
template <class Take>
bool ReduceRecording(const std::string& path, const AcquisitionSettings& settings,
                     InputChannel channel, std::string& failure, Take take) {
    SoundFileReader reader;
    if (!reader.Open(path)) {
        failure = reader.Error();
        return false;
    }
    const RunParameters run = RunParameters::From(settings);
    ReferenceTables tables;
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    BlockProcessor processor(tables);
    processor.Start(run.processingMode, run.sampleRate, channel);
    const double sign = settings.amplitudeSign.load();
    if (!StreamInBuffers(reader, run.framesPerBuffer, [&](std::span<const std::int16_t> frames) {
            processor.ProcessBuffer(frames, sign, take);
        })) {
        failure = reader.Error();
        return false;
    }
    return true;
}

}  // namespace

std::optional<DerivedThreshold> DeriveThreshold(const std::string& path,
                                                const AcquisitionSettings& settings,
                                                InputChannel channel, std::string& failure) {
    bool read = true;
    const AutoThresholdChoice choice = AutoThresholdOver(
        [&](auto take) { read = read && ReduceRecording(path, settings, channel, failure, take); });
    if (!read) {
        return std::nullopt;
    }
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

}  // namespace sonotime
