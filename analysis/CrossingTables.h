#pragma once

#include <vector>

namespace sonotime {

class MeasurementEngine;

// A copy of the engine's crossing tables, taken under its lock, with the lengths
// the crossing layout shows: risingCount entry times, risingCount - 1 intervals
// (periods in pendulum mode) and fallingCount exit times and speeds.
struct CrossingTables {
    std::vector<double> entryTimes;
    std::vector<double> intervals;
    std::vector<double> exitTimes;
    std::vector<double> speeds;
    bool pendulumMode = false;

    static CrossingTables ReadFrom(const MeasurementEngine& engine);
};

}  // namespace sonotime
