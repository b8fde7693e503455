#pragma once

#include <array>
#include <span>

#include "MeasurementEngine.h"

namespace sonotime {

// The engine's crossing tables as every reader shows them, copied in one go so that the rows agree
// with each other while the capture path goes on adding crossings. Row k is passage k. The newest
// row has no interval yet, and a passage whose object is still in the beam has no exit time and
// no speed: such a cell holds NoValue, as does one the engine could not determine. The arrays are
// fixed, so that a paint takes a snapshot without allocating.
struct CrossingSnapshot {
    std::array<double, MeasurementEngine::MaxCrossings> entryTimes{};
    std::array<double, MeasurementEngine::MaxCrossings> intervals{};
    std::array<double, MeasurementEngine::MaxCrossings> exitTimes{};
    std::array<double, MeasurementEngine::MaxCrossings> speeds{};
    int rows = 0;
    int endedRows = 0;  // the first rows, whose passages have ended
    bool pendulumMode = false;

    // Takes the engine's lock for the copy.
    static CrossingSnapshot Of(const MeasurementEngine& engine);
    // The caller holds the engine's lock.
    void CopyFrom(const MeasurementEngine& engine);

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
