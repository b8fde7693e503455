/*
 * Copies from the engines what a paint needs, so that drawing can go on after the locks are
 * released. Take holds gate A's lock throughout and fills the fields that the display mode uses;
 * the others keep what an earlier paint left. For two gates TakeSecondGate adds gate B's window on
 * every paint, but renews the pairs only when their inputs differ from the stored ones.
 */
#include "DisplaySnapshot.h"

namespace sonotime {
namespace {

// Gate B's part of a level-crossing paint; the caller holds gate A's lock, which guards the
// passages.
void TakeSecondGate(DisplaySnapshot::SecondGate& gateB, const MeasurementEngine& engineA,
                    const MeasurementEngine& engineB, const AcquisitionSettings& settings,
                    const GatePassages& passages) {
    {
        // Gate B's lock is taken inside gate A's, so code that needs both must keep this order or
        // risk a deadlock. The block releases it before the pairing, which reads only the passages
        // and gate A's distance.
        const auto lock = engineB.Lock();
        gateB.threshold = engineB.threshold;
        gateB.hysteresis = engineB.hysteresis;
        if (engineB.triggeredMode) {
            engineB.GetCapturedWindow(engineB.fillCount, gateB.chart);
        } else {
            engineB.GetHistoryWindow(engineB.fillCount, gateB.chart);
        }
    }
    // These three values are the key of the stored pairs; another input to the pairing must join
    // both this test and the assignments at the end.
    if (passages.Version() == gateB.pairedVersion && engineA.distance == gateB.pairedFlagLength &&
        settings.gateDistance == gateB.pairedGateDistance) {
        return;
    }
    gateB.pairing =
        GatePairing::From({passages.Entries(GatePassages::A), passages.Exits(GatePassages::A)},
                          {passages.Entries(GatePassages::B), passages.Exits(GatePassages::B)},
                          engineA.distance, settings.gateDistance);
    // The spans are copied into vectors because the marks are drawn after gate A's lock is gone;
    // assign reuses the room already there.
    const std::span<const double> entries = passages.Entries(GatePassages::B);
    const std::span<const double> exits = passages.Exits(GatePassages::B);
    gateB.entryTimes.assign(entries.begin(), entries.end());
    gateB.exitTimes.assign(exits.begin(), exits.end());
    gateB.pairingComplete = passages.Complete();
    // DisplayPainter also compares this version to tell whether the table on the screen is out of
    // date.
    gateB.pairedVersion = passages.Version();
    gateB.pairedFlagLength = engineA.distance;
    gateB.pairedGateDistance = settings.gateDistance;
}

}  // namespace

bool DisplaySnapshot::Take(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                           const ViewState& view, const MeasurementEngine* engineB,
                           const GatePassages* passages) {
    processingMode = settings.processingMode;
    const auto lock = engine.Lock();
    const int fillCount = engine.fillCount;
    if (fillCount == 0) {
        return false;
    }
    // Cleared on each paint with values, so that a snapshot reused after a two-gate run does not
    // go on showing gate B.
    gateB.shown = false;
    switch (view.displayMode) {
        case DisplayMode::Meter:
            recentMean = engine.RecentMean(10);
            break;
        case DisplayMode::Chart:
            engine.GetHistoryWindow(fillCount, chart);
            // Both gates' signals, each with its band.
            if (engineB != nullptr && passages != nullptr && passages->InUse()) {
                threshold = engine.threshold;
                hysteresis = engine.hysteresis;
                gateB.shown = true;
                TakeSecondGate(gateB, engine, *engineB, settings, *passages);
            }
            break;
        case DisplayMode::LevelCrossing:
            threshold = engine.threshold;
            hysteresis = engine.hysteresis;
            // A triggered run shows its capture from the first value on.
            if (engine.triggeredMode) {
                engine.GetCapturedWindow(fillCount, chart);
            } else {
                engine.GetHistoryWindow(fillCount, chart);
            }
            // Every passage the engine kept: the table scrolls through them all.
            crossings.CopyFrom(engine, true);
            if (engineB != nullptr && passages != nullptr && passages->InUse()) {
                gateB.shown = true;
                TakeSecondGate(gateB, engine, *engineB, settings, *passages);
            }
            break;
    }
    return true;
}

}  // namespace sonotime
