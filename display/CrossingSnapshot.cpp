#include "CrossingSnapshot.h"

#include <algorithm>

namespace sonotime {

void CrossingSnapshot::CopyFrom(const MeasurementEngine& engine) {
    risingCount = std::clamp(engine.risingCount, 0, MeasurementEngine::MaxCrossings);
    fallingCount = std::clamp(engine.fallingCount, 0, risingCount);
    std::copy_n(engine.risingTimes.begin(), risingCount, risingTimes.begin());
    std::copy_n(engine.risingIntervals.begin(), risingCount, risingIntervals.begin());
    std::copy_n(engine.speeds.begin(), risingCount, speeds.begin());
}

}  // namespace sonotime
