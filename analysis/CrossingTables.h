#pragma once

#include <vector>

namespace sonotime {

class MeasurementEngine;
struct CrossingSnapshot;

// The crossing tables as values a run keeps and the results are computed from,
// with the cells the tables show: every entry time, an interval for every passage
// but the newest (periods in pendulum mode), and an exit time and a speed for
// every passage that has ended.
struct CrossingTables {
    std::vector<double> entryTimes;
    std::vector<double> intervals;
    std::vector<double> exitTimes;
    std::vector<double> speeds;
    bool pendulumMode = false;

    static CrossingTables From(const CrossingSnapshot& snapshot);
    // Every passage the engine kept, shown or not. Takes the engine's lock for the copy.
    static CrossingTables ReadFrom(const MeasurementEngine& engine);

    // The tables pendulum mode records of the same passages: every second one from the first,
    // each interval a whole period, cell for cell what the engine gives in that mode (as long
    // as no sound was lost, which may shift its alternation). Tables in pendulum mode already
    // stay as they are.
    CrossingTables EverySecondPassage() const;
};

}  // namespace sonotime
