#pragma once

#include <vector>

namespace sonotime {

// Caller-owned storage for a window query: room for the largest history and for
// a rising and a falling mark of every crossing-table entry. A query fills it
// without allocating.
struct EngineWindow {
    static constexpr int MaxValues = 44100;
    static constexpr int MaxMarks = 600;

    std::vector<double> values = std::vector<double>(MaxValues);
    std::vector<double> markTimes = std::vector<double>(MaxMarks);
    std::vector<double> markLevels = std::vector<double>(MaxMarks);
    int count = 0;           // values delivered, oldest first
    double startTime = 0.0;  // time stamp of values[0] (s)
    double period = 0.0;     // seconds between two values
    int markCount = 0;       // crossings inside the window, in time order
};

}  // namespace sonotime
