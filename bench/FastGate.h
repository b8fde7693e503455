#pragma once

#include <cmath>

#include "MeasurementEngine.h"

namespace sonotime {

// A gate passed every 100 values for 30 of them, with a little noise on both levels, long
// enough to fill the crossing tables and the history.
inline void FeedGate(MeasurementEngine& engine) {
    const auto lock = engine.Lock();
    engine.SetCapacity(MeasurementEngine::MaxHistoryCapacity);
    engine.SetSamplePeriod(1 / 44100.0);
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    engine.distance = 0.022;
    // The tables hold 299 instants right after dropping their oldest one; go on to the next
    // entry, when they hold 300.
    for (int k = 0; k < 4 * 44100; ++k) {
        const double level = k % 100 < 30 ? 0.35 : 0.02;
        engine.AddValue(level + 0.005 * std::sin(k * 0.7));
        if (k > 3 * 44100 && engine.risingCount == MeasurementEngine::MaxCrossings) {
            break;
        }
    }
}

}  // namespace sonotime
