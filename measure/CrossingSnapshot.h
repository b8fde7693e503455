#pragma once

#include <span>
#include <vector>

#include "MeasurementEngine.h"

namespace sonotime {

// The engine's crossing tables as every reader shows them, copied in one go so that the rows agree
// with each other while the capture path goes on adding crossings. Row k is passage k: first the
// engine's earlier passages when it keeps and shows every one, then the passages its tables hold.
// The newest row has no interval yet, and a passage whose object is still in the beam has no exit
// time and no speed: such a cell holds NoValue, as does one the engine could not determine. The
// columns have room for the engine's tables from the start, so that a paint takes a snapshot
// without allocating; only the earlier passages of an engine that keeps every one make them grow.
struct CrossingSnapshot {
    std::vector<double> entryTimes;
    std::vector<double> intervals;
    std::vector<double> exitTimes;
    std::vector<double> speeds;
    int rows = 0;
    int endedRows = 0;  // the first rows, whose passages have ended
    bool pendulumMode = false;

    CrossingSnapshot();

    // Takes the engine's lock for the copy.
    static CrossingSnapshot Of(const MeasurementEngine& engine);
    // The caller holds the engine's lock. Each column then holds `rows` cells. The earlier
    // passages are in it where the engine shows them, or with `everyPassage`.
    void CopyFrom(const MeasurementEngine& engine, bool everyPassage = false);
    // Every passage the engine kept, shown or not: a run's own tables. Takes the lock.
    static CrossingSnapshot EveryPassageOf(const MeasurementEngine& engine);

    // The cells a table shows: every entry time, an interval for every row but the newest (periods
    // in pendulum mode), an exit time and a speed for every ended passage.
    std::span<const double> EntryTimes() const { return {entryTimes.data(), Size(rows)}; }
    std::span<const double> Intervals() const { return {intervals.data(), Size(rows - 1)}; }
    std::span<const double> ExitTimes() const { return {exitTimes.data(), Size(endedRows)}; }
    std::span<const double> Speeds() const { return {speeds.data(), Size(endedRows)}; }

    // Whether both hold the same rows, bit for bit (a missing speed equals a missing speed).
    bool SameRows(const CrossingSnapshot& other) const;

  private:
    static std::size_t Size(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }
};

}  // namespace sonotime
