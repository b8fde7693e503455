#include "CrossingSnapshot.h"

#include <algorithm>
#include <cstring>

namespace sonotime {

CrossingSnapshot CrossingSnapshot::Of(const MeasurementEngine& engine) {
    CrossingSnapshot snapshot;
    const auto lock = engine.Lock();
    snapshot.CopyFrom(engine);
    return snapshot;
}

void CrossingSnapshot::CopyFrom(const MeasurementEngine& engine) {
    rows = std::clamp(engine.risingCount, 0, MeasurementEngine::MaxCrossings);
    endedRows = std::clamp(engine.fallingCount, 0, rows);
    pendulumMode = engine.PendulumMode();
    std::copy_n(engine.risingTimes.begin(), rows, entryTimes.begin());
    const int intervalRows = std::max(rows - 1, 0);
    std::copy_n(engine.risingIntervals.begin(), intervalRows, intervals.begin());
    std::fill(intervals.begin() + intervalRows, intervals.begin() + rows,
              MeasurementEngine::NoValue);
    std::copy_n(engine.fallingTimes.begin(), endedRows, exitTimes.begin());
    std::copy_n(engine.speeds.begin(), endedRows, speeds.begin());
    std::fill(exitTimes.begin() + endedRows, exitTimes.begin() + rows, MeasurementEngine::NoValue);
    std::fill(speeds.begin() + endedRows, speeds.begin() + rows, MeasurementEngine::NoValue);
}

bool CrossingSnapshot::SameRows(const CrossingSnapshot& other) const {
    const auto same = [this](const auto& mine, const auto& theirs) {
        return std::memcmp(mine.data(), theirs.data(), Size(rows) * sizeof(double)) == 0;
    };
    return rows == other.rows && endedRows == other.endedRows &&
           same(entryTimes, other.entryTimes) && same(intervals, other.intervals) &&
           same(exitTimes, other.exitTimes) && same(speeds, other.speeds);
}

}  // namespace sonotime
