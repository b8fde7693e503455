#include "ReducedSound.h"

#include <vector>

#include "BlockProcessor.h"
#include "MeasurementSession.h"
#include "ReferenceTables.h"
#include "RunParameters.h"

namespace sonotime {

ReducedSound::Reduction ReducedSound::ReductionOf(const RunSettings& settings) {
    Reduction key;
    key.capture = settings;
    key.sign = settings.processingMode == ProcessingMode::Raw ? 1.0 : settings.AmplitudeSign();
    return key;
}

bool ReducedSound::HoldsValuesFor(const RunSettings& settings) const {
    return held && reduction == ReductionOf(settings);
}

ReducedSound::Outcome ReducedSound::Reduce(const RunSettings& settings, const ReadFrames& read,
                                           const Progress& progress, std::int64_t frameCount,
                                           std::span<const SoundGap> gaps) {
    Forget();
    const Reduction key = ReductionOf(settings);
    const RunParameters run = RunParameters::From(settings);
    ReferenceTables tables;
    tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
    BlockProcessor processor(tables);
    processor.Start(run.processingMode, run.sampleRate, run.channel);
    values.Start(run.processingMode == ProcessingMode::Raw, run.samplePeriod,
                 frameCount / run.framesPerValue);

    // One buffer's values: at most one a frame.
    std::vector<double> reduced(static_cast<std::size_t>(run.framesPerBuffer));
    std::int64_t framesDone = 0;
    const GappedReadOutcome outcome = ReadWithGaps(
        gaps, run.framesPerBuffer, run.framesPerValue, read,
        [&](std::span<const std::int16_t> frames, std::int64_t framesLostBefore) {
            if (framesLostBefore > 0) {
                values.AddGap(framesLostBefore / run.framesPerValue);
                processor.SkipLostFrames();
            }
            std::size_t reducedCount = 0;
            processor.ProcessBuffer(frames, key.sign,
                                    [&](double value) { reduced[reducedCount++] = value; });
            values.Append(std::span<const double>(reduced).first(reducedCount));
            framesDone += static_cast<std::int64_t>(frames.size() / 2);
            return !progress || progress(framesDone);
        });
    if (outcome != GappedReadOutcome::Done) {
        Forget();
        return outcome == GappedReadOutcome::Stopped ? Outcome::Cancelled : Outcome::ReadFailed;
    }
    values.Finish();
    reduction = key;
    held = true;
    return Outcome::Done;
}

void ReducedSound::Detect(const RunSettings& settings, MeasurementEngine& engine,
                          RunSettings::Gate gate) {
    const RunParameters run = RunParameters::From(settings);
    values.SetRawSign(settings.AmplitudeSign());
    const auto lock = engine.Lock();
    engine.SetDetector(settings.Detector(gate));
    MeasurementSession::PrepareEngine(engine, run);
    engine.AddValues(values);
}

void ReducedSound::Forget() {
    held = false;
    values = ReducedValues{};  // gives the memory back
}

}  // namespace sonotime
