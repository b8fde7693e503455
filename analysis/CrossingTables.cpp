/*
 * Copies the spans of a crossing snapshot into vectors that the tables own, so the result stays
 * valid after the snapshot is gone. Reading from an engine takes a temporary snapshot of every
 * passage and goes through the same copy.
 */
#include "CrossingTables.h"

#include "CrossingSnapshot.h"

namespace sonotime {

CrossingTables CrossingTables::From(const CrossingSnapshot& snapshot) {
    const auto copy = [](std::span<const double> cells) {
        return std::vector<double>(cells.begin(), cells.end());
    };
    CrossingTables tables;
    tables.entryTimes = copy(snapshot.EntryTimes());
    tables.intervals = copy(snapshot.Intervals());
    tables.exitTimes = copy(snapshot.ExitTimes());
    tables.speeds = copy(snapshot.Speeds());
    tables.pendulumMode = snapshot.pendulumMode;
    return tables;
}

CrossingTables CrossingTables::ReadFrom(const MeasurementEngine& engine) {
    return From(CrossingSnapshot::EveryPassageOf(engine));
}

}  // namespace sonotime
