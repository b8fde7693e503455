/*
 * Copies the crossing cells into vectors the tables own and thins them to every second passage.
 * ReadFrom snapshots the engine and hands the result to From, so both fill the tables the same
 * way.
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

CrossingTables CrossingTables::EverySecondPassage() const {
    if (pendulumMode) {
        return *this;
    }
    CrossingTables kept;
    kept.pendulumMode = true;
    // Entries at 0, 1, 2, 3 and 4 s leave 0, 2 and 4 with the intervals 2 and 2, one fewer than
    // the entries.
    for (std::size_t k = 0; k < entryTimes.size(); k += 2) {
        kept.entryTimes.push_back(entryTimes[k]);
        // The engine's own subtraction, so that a period is the same to the last bit.
        if (k >= 2) {
            kept.intervals.push_back(entryTimes[k] - entryTimes[k - 2]);
        }
        // The newest passage may not have ended, so its entry can be kept without an exit or a
        // speed.
        if (k < exitTimes.size()) {
            kept.exitTimes.push_back(exitTimes[k]);
        }
        if (k < speeds.size()) {
            kept.speeds.push_back(speeds[k]);
        }
    }
    return kept;
}

}  // namespace sonotime
