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
    warmupLeft = 2;
    risingCount = 0;
    fallingCount = 0;
    isHigh = false;
    firstSample = true;
    skipPassage = false;
    anchorSinceReset = false;
    anchorBeforeGap = false;
    passageSpansGap = false;
}

int MeasurementEngine::SetCapacity(int requested) {
    capacity = std::clamp(requested, 1, MaxHistoryCapacity);
    Reset();
    AllocateArrays();
    return 0;
}

void MeasurementEngine::SetPendulumMode(bool on) {
    pendulumMode = on;
    if (!on) {
        skipPassage = false;
    }
}

void MeasurementEngine::AddValue(double y) {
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

    if (capturedCount > 0 && capturedCount < capacity) {
        capturedValues[capturedCount] = y;
        capturedTimes[capturedCount] = currentTime;
        ++capturedCount;
    }

    // In triggered mode a full captured window stops the detector; the history goes on.
    const bool detectorStopped = triggeredMode && capturedCount >= capacity;
    if (!detectorStopped) {
        if (risingCount >= MaxCrossings) {
            DropOldestPassage();
        }
        if (high) {
            OnHighValue(y);
        } else if (low) {
            OnLowValue(y);
        }
    }

    currentTime += samplePeriod;
    firstSample = false;
}

void MeasurementEngine::SkipLostValues(std::int64_t count) {
    if (count <= 0) {
        return;
    }
    // Lost values stand in for the discarded ones first, so the time frame begins
    // with the third value of the run as always.
    const std::int64_t warmup = std::min<std::int64_t>(count, warmupLeft);
    warmupLeft -= static_cast<int>(warmup);
    count -= warmup;
    if (count == 0) {
        return;
    }
    currentTime += static_cast<double>(count) * samplePeriod;
    anchorBeforeGap = true;
    // High before the gap: whatever falls next may be the exit of a later passage
    // that entered in the gap, so this passage's exit is unknown.
    if (isHigh) {
        passageSpansGap = true;
    }
}

void MeasurementEngine::DropOldestPassage() {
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
    return anchorTime + (threshold - anchorValue) * (currentTime - anchorTime) / (y - anchorValue);
}

void MeasurementEngine::MoveAnchor(double y) {
    anchorTime = currentTime;
    anchorValue = y;
    anchorSinceReset = true;
    anchorBeforeGap = false;
}

void MeasurementEngine::OnHighValue(double y) {
    // An entry in a gap is left out: a wrong time is worse than none.
    if (!isHigh && !skipPassage && !anchorBeforeGap) {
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
        // Only a passage whose entry was recorded gets an exit time and a speed.
        if (!skipPassage && fallingCount < risingCount) {
            // An exit that may have fallen in a gap has no time, and so no speed; the row
            // stays aligned with its entry.
            const double t = passageSpansGap ? NoValue : CrossingTime(y);
            fallingTimes[fallingCount] = t;
            speeds[fallingCount] = SpeedOver(t - risingTimes[risingCount - 1]);
            ++fallingCount;
        }
        if (pendulumMode) {
            skipPassage = !skipPassage;
        }
    }
    isHigh = false;
    passageSpansGap = false;
    MoveAnchor(y);
}

}  // namespace sonotime
