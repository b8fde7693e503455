#include "MeasurementEngine.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

static_assert(EngineWindow::MaxValues == MeasurementEngine::MaxHistoryCapacity);
static_assert(EngineWindow::MaxMarks == 2 * MeasurementEngine::MaxCrossings);

MeasurementEngine::MeasurementEngine(int initialCapacity) : capacity(std::max(initialCapacity, 1)) {
    AllocateArrays();
    Reset();
}

void MeasurementEngine::AllocateArrays() {
    historyTimes.assign(capacity, 0.0);
    historyValues.assign(capacity, 0.0);
    capturedValues.assign(capacity, 0.0);
    capturedTimes.assign(capacity, 0.0);
}

void MeasurementEngine::Reset() {
    fillCount = 0;
    writeIndex = 0;
    capturedCount = 0;
    currentTime = 0.0;
    warmupLeft = DiscardedValues;
    risingCount = 0;
    fallingCount = 0;
    droppedPassages = 0;
    earlierPassages.Clear();
    isHigh = false;
    firstSample = true;
    skipPassage = false;
    anchorSinceReset = false;
    entryUnknown = false;
    exitUnknown = false;
    gapSinceLatestValue = false;
}

int MeasurementEngine::SetCapacity(int requested) {
    capacity = std::clamp(requested, 1, MaxHistoryCapacity);
    Reset();
    AllocateArrays();
    return 0;
}

void MeasurementEngine::SetDetector(const DetectorSettings& detector) {
    threshold = detector.threshold;
    hysteresis = detector.hysteresis;
    distance = detector.flagLength;
    triggeredMode = detector.triggered;
    SetPendulumMode(detector.pendulum);
}

DetectorSettings MeasurementEngine::Detector() const {
    DetectorSettings detector;
    detector.threshold = threshold;
    detector.hysteresis = hysteresis;
    detector.flagLength = distance;
    detector.pendulum = pendulumMode;
    detector.triggered = triggeredMode;
    return detector;
}

void MeasurementEngine::SetPendulumMode(bool on) {
    pendulumMode = on;
    if (!on) {
        skipPassage = false;
    }
}

void MeasurementEngine::KeepEveryPassage(bool on) {
    keepEveryPassage = on;
    if (on) {
        earlierPassages.Reserve(KeptPassagesRoom);
    } else {
        earlierPassages.Clear();
    }
}

void MeasurementEngine::AddValue(double y) {
    ApplyBandChangeIfAny();
    // The first two values after a reset are discarded: they may still hold what
    // the sound card delivered before the measurement settled.
    if (warmupLeft > 0) {
        --warmupLeft;
        return;
    }
    const bool high = y >= threshold + hysteresis;
    const bool low = y < threshold - hysteresis;

    // A signal that is already high when recording begins produces no rising crossing.
    if (firstSample) {
        if (high) {
            isHigh = true;
        } else if (low) {
            isHigh = false;
        }
    }

    historyTimes[writeIndex] = currentTime;
    historyValues[writeIndex] = y;
    if (++writeIndex == capacity) {
        writeIndex = 0;
    }
    if (fillCount < capacity) {
        ++fillCount;
    }
    gapSinceLatestValue = false;

    if (capturedCount > 0 && capturedCount < capacity) {
        capturedValues[capturedCount] = y;
        capturedTimes[capturedCount] = currentTime;
        ++capturedCount;
    }

    // In triggered mode a full captured window stops the detector; the history goes on.
    if (!DetectorStopped()) {
        if (risingCount >= MaxCrossings) {
            DropOldestPassage();
        }
        // Most values stay on the side they were on, beyond the band: they only move
        // the anchor (what OnHighValue and OnLowValue do for them, without the call).
        if (high) {
            if (isHigh && capturedCount > 0) {
                MoveAnchor(y);
            } else {
                OnHighValue(y);
            }
        } else if (low) {
            if (!isHigh) {
                MoveAnchor(y);
            } else {
                OnLowValue(y);
            }
        }
    }

    currentTime += samplePeriod;
    firstSample = false;
}

void MeasurementEngine::AddValues(std::span<const double> values) {
    for (const double y : values) {
        AddValue(y);
    }
}

void MeasurementEngine::SkipLostValues(std::int64_t count) {
    if (count <= 0) {
        return;
    }
    ApplyBandChangeIfAny();
    // Lost values stand in for the discarded ones first, so the time frame begins
    // with the third value of the run as always.
    const std::int64_t warmup = std::min<std::int64_t>(count, warmupLeft);
    warmupLeft -= static_cast<int>(warmup);
    count -= warmup;
    if (count == 0) {
        return;
    }
    currentTime += static_cast<double>(count) * samplePeriod;
    entryUnknown = true;
    gapSinceLatestValue = true;
    // High before the gap: whatever falls next may be the exit of a later passage
    // that entered in the gap, so this passage's exit is unknown.
    if (isHigh) {
        exitUnknown = true;
    }
}

void MeasurementEngine::ApplyBandChangeIfAny() {
    if (threshold != bandThreshold || hysteresis != bandHysteresis) {
        ApplyBandChange();
    }
}

void MeasurementEngine::ApplyBandChange() {
    bandThreshold = threshold;
    bandHysteresis = hysteresis;
    // Before the first stored value the next one sets the level anyway, and a
    // stopped detector records nothing more.
    if (firstSample || DetectorStopped()) {
        return;
    }
    const int latest = (writeIndex == 0 ? capacity : writeIndex) - 1;
    const double y = historyValues[latest];
    const bool high = y >= threshold + hysteresis;
    const bool low = y < threshold - hysteresis;
    // The band moved below the signal while the beam was blocked: the exit the
    // signal will never make again is unknown, and the passage keeps its row
    // without one, so that later speeds stay on their own rows.
    if (low && isHigh) {
        EndPassage(NoValue);
    }
    if (high) {
        isHigh = true;
    } else if (low) {
        isHigh = false;
    }
    anchorTime = historyTimes[latest];
    anchorValue = y;
    anchorSinceReset = true;
    entryUnknown = gapSinceLatestValue;
    // Inside the band the level stays; a latest value already across the new
    // threshold from it means the signal crossed that threshold before the change,
    // at no known time.
    if (!high && !low) {
        if (isHigh && y < threshold) {
            exitUnknown = true;
        } else if (!isHigh && y >= threshold) {
            entryUnknown = true;
        }
    }
}

void MeasurementEngine::DropOldestPassage() {
    ++droppedPassages;
    if (keepEveryPassage) {
        // The oldest passage has ended long ago, and the one after it gave its interval.
        const bool ended = fallingCount > 0;
        earlierPassages.Add(risingTimes[0], risingIntervals[0], ended ? fallingTimes[0] : NoValue,
                            ended ? speeds[0] : NoValue);
    }
    --risingCount;
    fallingCount = std::max(fallingCount - 1, 0);
    for (auto* table : {&risingTimes, &risingIntervals, &fallingTimes, &speeds}) {
        std::copy(table->begin() + 1, table->begin() + 1 + risingCount, table->begin());
    }
}

double MeasurementEngine::CrossingTime(double y) const {
    // Without an anchor from this run there is nothing to interpolate against.
    if (!anchorSinceReset) {
        return currentTime;
    }
    const double t =
        anchorTime + (threshold - anchorValue) * (currentTime - anchorTime) / (y - anchorValue);
    // The crossing lies between the anchor and the current value even when the
    // anchor sits inside the band (after a change of band) or equals the value.
    if (!(t >= anchorTime)) {
        return anchorTime;
    }
    return std::min(t, currentTime);
}

void MeasurementEngine::MoveAnchor(double y) {
    anchorTime = currentTime;
    anchorValue = y;
    anchorSinceReset = true;
    entryUnknown = false;
}

void MeasurementEngine::OnHighValue(double y) {
    // An entry in a gap is left out: a wrong time is worse than none.
    if (!isHigh && !skipPassage && !entryUnknown) {
        risingTimes[risingCount] = CrossingTime(y);
        ++risingCount;
        if (risingCount >= 2) {
            risingIntervals[risingCount - 2] =
                risingTimes[risingCount - 1] - risingTimes[risingCount - 2];
        }
    }
    isHigh = true;
    MoveAnchor(y);
    if (capturedCount == 0) {
        capturedValues[0] = y;
        capturedTimes[0] = currentTime;
        capturedCount = 1;
    }
}

double MeasurementEngine::SpeedOver(double darkTime) const {
    // With no dead band a one-sample pulse on the threshold leaves the beam at the
    // moment it entered: a passage without a positive dark time has no speed, and
    // NaN marks the cell as empty for the displays and the export.
    if (!(darkTime > 0)) {
        return NoValue;
    }
    const double speed = distance / darkTime;
    return std::isfinite(speed) ? speed : NoValue;
}

void MeasurementEngine::OnLowValue(double y) {
    if (isHigh) {
        // An exit that may have fallen in a gap, or before a change of band, has no
        // time and so no speed; the row stays aligned with its entry.
        EndPassage(exitUnknown ? NoValue : CrossingTime(y));
    }
    isHigh = false;
    MoveAnchor(y);
}

void MeasurementEngine::EndPassage(double exitTime) {
    // Only a passage whose entry was recorded gets an exit time and a speed.
    if (!skipPassage && fallingCount < risingCount) {
        fallingTimes[fallingCount] = exitTime;
        speeds[fallingCount] = SpeedOver(exitTime - risingTimes[risingCount - 1]);
        ++fallingCount;
    }
    if (pendulumMode) {
        skipPassage = !skipPassage;
    }
    exitUnknown = false;
}

}  // namespace sonotime
