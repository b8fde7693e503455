#include "CrossingTables.h"

#include <algorithm>

#include "MeasurementEngine.h"

namespace sonotime {

CrossingTables CrossingTables::ReadFrom(const MeasurementEngine& engine) {
    CrossingTables tables;
    const auto lock = engine.Lock();
    const auto copy = [](const auto& table, int count) {
        return std::vector<double>(table.begin(), table.begin() + std::max(count, 0));
    };
    tables.entryTimes = copy(engine.risingTimes, engine.risingCount);
    tables.intervals = copy(engine.risingIntervals, engine.risingCount - 1);
    tables.exitTimes = copy(engine.fallingTimes, engine.fallingCount);
    tables.speeds = copy(engine.speeds, engine.fallingCount);
    tables.pendulumMode = engine.PendulumMode();
    return tables;
}

}  // namespace sonotime
