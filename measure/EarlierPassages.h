#pragma once

#include <vector>

namespace sonotime {

// The passages that left the engine's bounded crossing tables, oldest first, when a run keeps
// every passage: row k holds passage k's cells as the tables held them when it left (every such
// passage has its interval; its exit time and speed may be NoValue, as in the tables).
struct EarlierPassages {
    std::vector<double> entryTimes;
    std::vector<double> intervals;
    std::vector<double> exitTimes;
    std::vector<double> speeds;

    void Add(double entryTime, double interval, double exitTime, double speed);
    // Empties the rows and keeps the room they took.
    void Clear();
    // Makes room for `rows` in all four columns.
    void Reserve(int rows);
    int Rows() const { return static_cast<int>(entryTimes.size()); }
};

}  // namespace sonotime
