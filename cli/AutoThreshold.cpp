/*
 * Derives the detector's threshold by reading one recording twice. The first pass shows a
 * SignalLevelFinder the range of the values, the second fills its histogram, and the band between
 * the two levels found gives threshold and hysteresis. Both passes run the same reduction with the
 * same settings, so the histogram receives the values the range was taken from. A failed read or a
 * missing pair of levels ends in an empty result with the reason in `failure`.
 */
#include "AutoThreshold.h"

#include "AcquisitionSettings.h"
#include "BlockProcessor.h"
#include "RecordingStream.h"
#include "ReferenceTables.h"
#include "RunParameters.h"
#include "SoundFileReader.h"
#include "ThresholdChoice.h"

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
    // Read once before streaming, so one sign holds for the whole pass.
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
    SignalLevelFinder finder;
    // The || keeps the passes in order and skips the second when the first fails, so `failure`
    // holds the reason of the pass that stopped.
    if (!ReduceRecording(path, settings, channel, failure,
                         [&](double value) { finder.AddToRange(value); }) ||
        !ReduceRecording(path, settings, channel, failure,
                         [&](double value) { finder.AddToHistogram(value); })) {
        return std::nullopt;
    }
    const auto levels = finder.Levels();
    if (!levels) {
        failure = "--auto-threshold finds no two levels in it: its values are all alike";
        return std::nullopt;
    }
    DerivedThreshold derived;
    derived.levels = *levels;
    const DetectorBand band = BandBetween(*levels);
    derived.threshold = band.threshold;
    derived.hysteresis = band.hysteresis;
    return derived;
}

}  // namespace sonotime
