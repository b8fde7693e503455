/*
 * Picks a detector band from the whole stored history, oldest value first, and writes it into the
 * engine's settings, under the lock the caller holds.
 */
#include "AutoThreshold.h"
#include "MeasurementEngine.h"

namespace sonotime {

std::optional<AutoThresholdChoice> MeasurementEngine::AutoThreshold() {
    if (fillCount == 0) {
        return std::nullopt;
    }
    const AutoThresholdChoice choice = AutoThresholdOver([this](auto take) {
        ForEachStoredValue(fillCount, [&](double, double value) { take(value); });
    });
    TakeAutoThreshold(choice);
    return choice;
}

void MeasurementEngine::TakeAutoThreshold(const AutoThresholdChoice& choice) {
    // Only the settings change here; ApplyBandChangeIfAny compares them with bandThreshold and
    // bandHysteresis at the next AddValue and re-anchors the detector then.
    if (choice.Found()) {
        threshold = choice.band.threshold;
        hysteresis = choice.band.hysteresis;
    }
}

}  // namespace sonotime
