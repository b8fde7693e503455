// The read side of MeasurementEngine: recent mean, window queries and the
// automatic threshold. Callers hold the engine's lock.
#include <algorithm>

#include "MeasurementEngine.h"

namespace sonotime {

// writeIndex is the slot written next, so the newest `count` values begin that many slots behind
// it. One wrap is enough because callers keep `count` within fillCount: with capacity 5,
// writeIndex 2 and count 4, slot -2 becomes 3, and the walk visits 3, 4, 0, 1.
int MeasurementEngine::OldestSlot(int count) const {
    const int slot = writeIndex - count;
    return slot < 0 ? slot + capacity : slot;
}

double MeasurementEngine::RecentMean(int n) const {
    n = std::min(n, fillCount);
    // Catches an empty history as well as a zero or negative request, so the division below never
    // sees 0.
    if (n <= 0) {
        return 0.0;
    }
    double sum = 0.0;
    ForEachStoredValue(n, [&sum](double, double value) { sum += value; });
    return sum / n;
}

void MeasurementEngine::CollectMarks(double startTime, double endTime, EngineWindow& window) const {
    // Both bounds are strict; rising and falling marks alternate in time order.
    const auto inside = [&](double t) { return startTime < t && t < endTime; };
    int marks = 0;
    for (int j = 0; j < risingCount; ++j) {
        if (inside(risingTimes[j])) {
            window.markTimes[marks] = risingTimes[j];
            // Marks take the present threshold, even for crossings found before it was changed.
            window.markLevels[marks] = threshold;
            ++marks;
        }
        // The newest passage may still lack its exit, hence the count check. An exit stored as
        // NoValue fails both comparisons in `inside` and leaves no mark.
        if (j < fallingCount && inside(fallingTimes[j])) {
            window.markTimes[marks] = fallingTimes[j];
            window.markLevels[marks] = threshold;
            ++marks;
        }
    }
    window.markCount = marks;
}

int MeasurementEngine::GetHistoryWindow(int requested, EngineWindow& window) const {
    const int n = std::clamp(requested, 0, std::min(fillCount, int(window.values.size())));
    int i = 0;
    ForEachStoredValue(n, [&](double, double value) { window.values[i++] = value; });
    window.count = n;
    // currentTime already stands one period past the latest value. With period 0.5, currentTime
    // 5.0 and four values stored without a gap, the window starts at 3.0 and its last value lies
    // at 4.5.
    window.startTime = currentTime - n * samplePeriod;
    window.period = samplePeriod;
    CollectMarks(window.startTime, window.startTime + n * samplePeriod, window);
    return n;
}

int MeasurementEngine::GetCapturedWindow(int requested, EngineWindow& window) const {
    const int n = std::clamp(requested, 0, std::min(capturedCount, int(window.values.size())));
    // A shorter request keeps the beginning of the capture, whereas the history window keeps the
    // newest values.
    std::copy(capturedValues.begin(), capturedValues.begin() + n, window.values.begin());
    window.count = n;
    // An empty capture has no first time stamp; the present time places the
    // display's threshold markers where the next values will appear.
    window.startTime = capturedCount > 0 ? capturedTimes[0] : currentTime;
    window.period = samplePeriod;
    CollectMarks(window.startTime, window.startTime + n * samplePeriod, window);
    return n;
}

}  // namespace sonotime
