/*
 * Reduces a whole sound to values once and runs the detector over them as often as needed. Reduce
 * reads buffers through ReadWithGaps, sends them through one processor a gate and stores the
 * results in that gate's values. They are marked as held, with the key they were made with, only
 * after the whole sound has been read and stored. HoldsValuesFor compares that key with new
 * settings, and Detect replays the values into an engine under its lock.
 */
#include "ReducedSound.h"

#include <memory>
#include <vector>

#include "BlockProcessor.h"
#include "MeasurementSession.h"
#include "ReferenceTables.h"
#include "RunParameters.h"

namespace sonotime {

// Only the capture part of the settings goes into the key, so a change to the detector leaves it
// equal. With the fixed sign 1 in raw mode, turning the sign from 1 to -1 does too, and Detect
// applies it on reading.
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
    ReducedSound* const gates[] = {this};
    const RunSettings* const with[] = {&settings};
    return ReduceGates(gates, with, read, progress, frameCount, gaps);
}

ReducedSound::Outcome ReducedSound::Reduce(const RunSettings& settings, ReducedSound& gateB,
                                           const RunSettings& settingsB, const ReadFrames& read,
                                           const Progress& progress, std::int64_t frameCount,
                                           std::span<const SoundGap> gaps) {
    ReducedSound* const gates[] = {this, &gateB};
    const RunSettings* const with[] = {&settings, &settingsB};
    return ReduceGates(gates, with, read, progress, frameCount, gaps);
}

ReducedSound::Outcome ReducedSound::ReduceGates(std::span<ReducedSound* const> gates,
                                                std::span<const RunSettings* const> settings,
                                                const ReadFrames& read, const Progress& progress,
                                                std::int64_t frameCount,
                                                std::span<const SoundGap> gaps) {
    // What one gate's channel is reduced with.
    struct Gate {
        explicit Gate(const RunSettings& settings)
            : key(ReductionOf(settings)), run(RunParameters::From(settings)), processor(tables) {
            tables.Build(run.sampleRate, run.blockLength, run.carrierFrequency);
            processor.Start(run.processingMode, run.TrueRate(), run.channel);
        }
        Reduction key;
        RunParameters run;
        ReferenceTables tables;
        BlockProcessor processor;
    };
    std::vector<std::unique_ptr<Gate>> reductions;
    for (std::size_t k = 0; k < gates.size(); ++k) {
        // On the heap a Gate keeps its address while the vector grows, which matters because its
        // processor was constructed with the tables beside it.
        reductions.push_back(std::make_unique<Gate>(*settings[k]));
        const RunParameters& run = reductions.back()->run;
        // Dropped before reading starts, so a cancel or a failure cannot leave old values looking
        // current.
        gates[k]->Forget();
        gates[k]->storeNote.clear();
        gates[k]->values.Start(run.processingMode == ProcessingMode::Raw, run.samplePeriod,
                               frameCount / run.framesPerValue, gates[k]->scratchFolder);
    }
    const RunParameters& run = reductions.front()->run;

    // One buffer's values: at most one a frame.
    std::vector<double> reduced(static_cast<std::size_t>(run.framesPerBuffer));
    std::int64_t framesDone = 0;
    const GappedReadOutcome outcome = ReadWithGaps(
        gaps, run.framesPerBuffer, run.framesPerValue, read,
        [&](std::span<const std::int16_t> frames, std::int64_t framesLostBefore) {
            for (std::size_t k = 0; k < gates.size(); ++k) {
                ReducedValues& values = gates[k]->values;
                Gate& gate = *reductions[k];
                // The gap takes its place from the number of values stored so far, so it must be
                // noted before this buffer's values are appended.
                if (framesLostBefore > 0) {
                    values.AddGap(framesLostBefore / run.framesPerValue);
                    gate.processor.SkipLostFrames();
                }
                std::size_t reducedCount = 0;
                gate.processor.ProcessBuffer(
                    frames, gate.key.sign, [&](double value) { reduced[reducedCount++] = value; });
                values.Append(std::span<const double>(reduced).first(reducedCount));
            }
            framesDone += static_cast<std::int64_t>(frames.size() / 2);
            return !progress || progress(framesDone);
        });
    bool whole = true;
    for (std::size_t k = 0; k < gates.size(); ++k) {
        ReducedSound& gate = *gates[k];
        if (outcome == GappedReadOutcome::Done) {
            // Finish stands before whole so that it runs for gate B even when gate A's values are
            // lost.
            whole = gate.values.Finish() && whole;
            gate.storeNote = gate.values.StoreNote();
        }
    }
    // A second loop, because a loss in either gate is known only after both have finished, and
    // then neither may keep its values. Forget clears the values' own note, which is why it was
    // copied above.
    for (std::size_t k = 0; k < gates.size(); ++k) {
        ReducedSound& gate = *gates[k];
        if (outcome != GappedReadOutcome::Done || !whole) {
            gate.Forget();
            continue;
        }
        gate.reduction = reductions[k]->key;
        gate.held = true;
    }
    if (outcome != GappedReadOutcome::Done) {
        return outcome == GappedReadOutcome::Stopped ? Outcome::Cancelled : Outcome::ReadFailed;
    }
    // Values lost in their store would give wrong tables: none are better.
    return whole ? Outcome::Done : Outcome::ReadFailed;
}

void ReducedSound::Detect(const RunSettings& settings, MeasurementEngine& engine,
                          RunSettings::Gate gate) {
    const RunParameters run = RunParameters::From(settings);
    values.SetRawSign(settings.AmplitudeSign());
    const auto lock = engine.Lock();
    engine.SetDetector(settings.Detector(gate));
    // The reset engine and the matching sample period let AddValues search block by block instead
    // of passing the values one by one.
    MeasurementSession::PrepareEngine(engine, run);
    engine.AddValues(values);
    // The detector read the values around each passage; they stay on the disk till next time.
    values.ReleasePages();
}

// The key, the store's note and the scratch folder stay; held alone decides whether the key
// counts.
void ReducedSound::Forget() {
    held = false;
    values = ReducedValues{};  // gives the memory back
}

}  // namespace sonotime
