#include <algorithm>

#include "MeasurementEngine.h"
#include "ReducedValues.h"

namespace sonotime {

// How AddValues matches AddValue: between two values on opposite sides of the band
// the one-by-one detector only moves its anchor to each value beyond the band on
// the side it is on; so only the first value across (a turn) and the last value
// beyond the band before it (the anchor) need the detector, and each is handed to
// it with the time the engine's clock gives it. The history keeps the newest
// values and the captured window the values from its first one on, whatever the
// detector did, so both are filled after the detector is done.
//
// Values with gaps go through the detector a stretch between two gaps at a time, and
// SkipLostValues marks at each gap the entry or exit it hides, as in the live run; the
// times come from the values' clock, which jumps at each gap as the live clock did. No
// turn or anchor is looked for across a gap.

bool MeasurementEngine::JustReset() const {
    return warmupLeft == DiscardedValues && firstSample && fillCount == 0 && capturedCount == 0 &&
           risingCount == 0 && fallingCount == 0 && currentTime == 0.0 && !anchorSinceReset;
}

void MeasurementEngine::AddValues(const ReducedValues& values) {
    const std::int64_t count = values.Count();
    const std::vector<ReducedValues::Gap>& gaps = values.Gaps();
    std::size_t nextGap = 0;
    // SkipLostValues for the gaps before value `index`, where they were in the live run.
    const auto skipGapsBefore = [&](std::int64_t index) {
        for (; nextGap < gaps.size() && gaps[nextGap].index <= index; ++nextGap) {
            SkipLostValues(gaps[nextGap].lostValues);
        }
    };
    // Lost values in place of discarded ones (very rare) change which value is stored
    // first, which the fast detector's clock does not follow.
    const bool gapAmongDiscarded = !gaps.empty() && gaps.front().index < DiscardedValues;
    if (!JustReset() || values.SamplePeriod() != samplePeriod || gapAmongDiscarded) {
        for (std::int64_t i = 0; i < count; ++i) {
            skipGapsBefore(i);
            AddValue(values.Value(i));
        }
        skipGapsBefore(count);
        return;
    }
    // The discarded values and the first stored one, which sets the level, go
    // through AddValue.
    std::int64_t next = 0;
    std::int64_t captureStart = -1;
    while (next < count && (warmupLeft > 0 || firstSample || (isHigh && capturedCount == 0))) {
        const bool capturing = capturedCount > 0;
        skipGapsBefore(next);
        AddValue(values.Value(next));
        if (!capturing && capturedCount > 0) {
            captureStart = next;
        }
        ++next;
    }
    if (next == count) {
        skipGapsBefore(count);
        return;
    }
    for (;;) {
        const std::int64_t end = nextGap < gaps.size() ? gaps[nextGap].index : count;
        captureStart = DetectFrom(values, next, end, captureStart);
        if (nextGap == gaps.size()) {
            break;
        }
        // The gap's marks on the detector; its clock is the values' own, with the gap's jump.
        skipGapsBefore(end);
        next = end;
    }
    FillHistory(values);
    FillCapture(values, captureStart);
    currentTime = values.ClockAt(count - DiscardedValues);
}

std::int64_t MeasurementEngine::DetectFrom(const ReducedValues& values, std::int64_t next,
                                           std::int64_t end, std::int64_t captureStart) {
    const double highLevel = threshold + hysteresis;
    const double lowLevel = threshold - hysteresis;
    const auto moveTo = [&](std::int64_t index) {
        currentTime = values.ClockAt(index - DiscardedValues);
        return values.Value(index);
    };
    for (;;) {
        std::int64_t limit = end;
        if (triggeredMode && capturedCount > 0) {
            // Value captureStart + k is the window's (k + 1)-th; the one that fills
            // it stops the detector (the first one is always detected).
            limit =
                std::min<std::int64_t>(end, captureStart + std::max<std::int64_t>(capacity - 1, 1));
        }
        if (next >= limit) {
            return captureStart;
        }
        // Every value the detector sees begins with this; after one drop the
        // count stays below the limit until the next entry.
        if (risingCount >= MaxCrossings) {
            DropOldestPassage();
        }
        const std::int64_t turn = isHigh ? values.FirstBelow(next, limit, lowLevel)
                                         : values.FirstAtOrAbove(next, limit, highLevel);
        const std::int64_t anchor = isHigh ? values.LastAtOrAbove(next, turn, highLevel)
                                           : values.LastBelow(next, turn, lowLevel);
        if (anchor >= 0) {
            MoveAnchor(moveTo(anchor));
        }
        if (turn == limit) {
            // Only a turn opens the captured window, so the limit stays.
            return captureStart;
        }
        const bool capturing = capturedCount > 0;
        const double y = moveTo(turn);
        if (isHigh) {
            OnLowValue(y);
        } else {
            OnHighValue(y);
        }
        if (!capturing && capturedCount > 0) {
            captureStart = turn;
        }
        next = turn + 1;
    }
}

void MeasurementEngine::FillHistory(const ReducedValues& values) {
    const std::int64_t stored = values.Count() - DiscardedValues;
    fillCount = static_cast<int>(std::min<std::int64_t>(stored, capacity));
    writeIndex = static_cast<int>(stored % capacity);
    values.ForEachClock(stored - fillCount, stored, [&](std::int64_t k, double time) {
        const auto slot = static_cast<std::size_t>(k % capacity);
        historyTimes[slot] = time;
        historyValues[slot] = values.Value(k + DiscardedValues);
    });
}

void MeasurementEngine::FillCapture(const ReducedValues& values, std::int64_t captureStart) {
    if (captureStart < 0) {
        return;
    }
    const std::int64_t from = captureStart + capturedCount;
    const std::int64_t to = std::min<std::int64_t>(values.Count(), from + capacity - capturedCount);
    values.ForEachClock(from - DiscardedValues, to - DiscardedValues,
                        [&](std::int64_t ticks, double time) {
                            capturedValues[capturedCount] = values.Value(ticks + DiscardedValues);
                            capturedTimes[capturedCount] = time;
                            ++capturedCount;
                        });
}

}  // namespace sonotime
