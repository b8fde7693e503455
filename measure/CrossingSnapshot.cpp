/*
 * Copies an engine's crossing tables into four columns of equal length, so that a reader can work
 * on them after the engine's lock is released. Of and EveryPassageOf take that lock and leave the
 * copying to CopyFrom, which puts the earlier passages in front of the table's rows. SameRows
 * compares two such copies.
 */
#include "CrossingSnapshot.h"

#include <algorithm>
#include <cstring>

namespace sonotime {
namespace {

// Fills `column` with `rows` cells: the earlier passages' cells, then `count` cells of the
// engine's table, then NoValue.
void FillColumn(std::vector<double>& column, int rows, const std::vector<double>& earlier,
                const double* table, int count) {
    column.resize(static_cast<std::size_t>(rows));
    const auto tableStart = std::copy(earlier.begin(), earlier.end(), column.begin());
    // The fill starts where the copied cells end, so no cell keeps a value from the snapshot's
    // previous use.
    std::fill(std::copy_n(table, count, tableStart), column.end(), MeasurementEngine::NoValue);
}

}  // namespace

CrossingSnapshot::CrossingSnapshot() {
    for (auto* column : {&entryTimes, &intervals, &exitTimes, &speeds}) {
        column->reserve(MeasurementEngine::MaxCrossings);
    }
}

CrossingSnapshot CrossingSnapshot::Of(const MeasurementEngine& engine) {
    // Constructed before the lock is taken, so that reserving the columns does not lengthen the
    // time it is held.
    CrossingSnapshot snapshot;
    const auto lock = engine.Lock();
    snapshot.CopyFrom(engine);
    return snapshot;
}

CrossingSnapshot CrossingSnapshot::EveryPassageOf(const MeasurementEngine& engine) {
    CrossingSnapshot snapshot;
    const auto lock = engine.Lock();
    snapshot.CopyFrom(engine, true);
    return snapshot;
}

void CrossingSnapshot::CopyFrom(const MeasurementEngine& engine, bool everyPassage) {
    // Every earlier passage has ended and has its interval.
    static const EarlierPassages none;
    const EarlierPassages& earlier =
        everyPassage || engine.ShowsEarlierPassages() ? engine.earlierPassages : none;
    // The clamps keep the copies inside the tables and the ended rows within the rows.
    const int tableRows = std::clamp(engine.risingCount, 0, MeasurementEngine::MaxCrossings);
    const int tableEndedRows = std::clamp(engine.fallingCount, 0, tableRows);
    rows = earlier.Rows() + tableRows;
    endedRows = earlier.Rows() + tableEndedRows;
    pendulumMode = engine.PendulumMode();
    FillColumn(entryTimes, rows, earlier.entryTimes, engine.risingTimes.data(), tableRows);
    // An interval needs two entries: 2 earlier passages and 3 table rows give 2 + 2 intervals, and
    // the fifth cell becomes NoValue.
    FillColumn(intervals, rows, earlier.intervals, engine.risingIntervals.data(),
               std::max(tableRows - 1, 0));
    FillColumn(exitTimes, rows, earlier.exitTimes, engine.fallingTimes.data(), tableEndedRows);
    FillColumn(speeds, rows, earlier.speeds, engine.speeds.data(), tableEndedRows);
}

bool CrossingSnapshot::SameRows(const CrossingSnapshot& other) const {
    const auto same = [this](const auto& mine, const auto& theirs) {
        return std::memcmp(mine.data(), theirs.data(), Size(rows) * sizeof(double)) == 0;
    };
    // The row counts are compared first: only when they agree may memcmp read `rows` cells from
    // both sides.
    return rows == other.rows && endedRows == other.endedRows &&
           same(entryTimes, other.entryTimes) && same(intervals, other.intervals) &&
           same(exitTimes, other.exitTimes) && same(speeds, other.speeds);
}

}  // namespace sonotime
