#include "RunEngine.h"

#include <algorithm>

namespace sonotime {

void PutTables(const CrossingTables& tables, MeasurementEngine& engine) {
    // The newest passages, as a live run shows them; the ones before count as dropped, so
    // that row k stays the run's passage droppedPassages + k.
    const std::size_t total = tables.entryTimes.size();
    const std::size_t rows = std::min<std::size_t>(total, MeasurementEngine::MaxCrossings);
    const std::size_t first = total - rows;
    const std::size_t intervals =
        std::min(tables.intervals.size() - std::min(tables.intervals.size(), first), rows);
    const std::size_t exits = std::min(tables.exitTimes.size(), tables.speeds.size());
    const std::size_t ended = std::min(exits - std::min(exits, first), rows);
    std::copy_n(tables.entryTimes.begin() + first, rows, engine.risingTimes.begin());
    std::copy_n(tables.intervals.begin() + std::min(tables.intervals.size(), first), intervals,
                engine.risingIntervals.begin());
    std::copy_n(tables.exitTimes.begin() + std::min(exits, first), ended,
                engine.fallingTimes.begin());
    std::copy_n(tables.speeds.begin() + std::min(exits, first), ended, engine.speeds.begin());
    engine.risingCount = static_cast<int>(rows);
    engine.fallingCount = static_cast<int>(ended);
    engine.droppedPassages = static_cast<std::int64_t>(first);
    // The rows before them stay with the engine for the run's tables, where it keeps them.
    engine.earlierPassages.Clear();
    if (engine.KeepsEveryPassage()) {
        for (std::size_t k = 0; k < first; ++k) {
            const bool exited = k < exits;
            engine.earlierPassages.Add(tables.entryTimes[k], tables.intervals[k],
                                       exited ? tables.exitTimes[k] : MeasurementEngine::NoValue,
                                       exited ? tables.speeds[k] : MeasurementEngine::NoValue);
        }
    }
}

}  // namespace sonotime
