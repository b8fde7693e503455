/*
 * Copies the filled part of the engine's crossing tables and compares two such copies, so a
 * painter can tell whether its rows have changed.
 */
#include "CrossingSnapshot.h"

#include <algorithm>
#include <cstring>

namespace sonotime {

void CrossingSnapshot::CopyFrom(const MeasurementEngine& engine) {
    risingCount = std::clamp(engine.risingCount, 0, MeasurementEngine::MaxCrossings);
    // Bounded by the rows copied: counts of 5 rising and 7 falling would give 5.
    fallingCount = std::clamp(engine.fallingCount, 0, risingCount);
    std::copy_n(engine.risingTimes.begin(), risingCount, risingTimes.begin());
    std::copy_n(engine.risingIntervals.begin(), risingCount, risingIntervals.begin());
    std::copy_n(engine.speeds.begin(), risingCount, speeds.begin());
}

bool CrossingSnapshot::SameRows(const CrossingSnapshot& other) const {
    // Only the first risingCount entries count, since older values may remain beyond them. The
    // counts are compared before this runs, so one length serves both sides.
    const auto same = [this](const auto& mine, const auto& theirs) {
        return std::memcmp(mine.data(), theirs.data(),
                           static_cast<std::size_t>(risingCount) * sizeof(double)) == 0;
    };
    return risingCount == other.risingCount && fallingCount == other.fallingCount &&
           same(risingTimes, other.risingTimes) && same(risingIntervals, other.risingIntervals) &&
           same(speeds, other.speeds);
}

}  // namespace sonotime
