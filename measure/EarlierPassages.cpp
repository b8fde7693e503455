/*
 * Keeps passages as four parallel columns that are added to, cleared and reserved together. Rows()
 * reads the length of the entry column alone, so the four must stay equally long.
 */
#include "EarlierPassages.h"

namespace sonotime {

void EarlierPassages::Add(double entryTime, double interval, double exitTime, double speed) {
    entryTimes.push_back(entryTime);
    intervals.push_back(interval);
    exitTimes.push_back(exitTime);
    speeds.push_back(speed);
}

void EarlierPassages::Clear() {
    for (auto* column : {&entryTimes, &intervals, &exitTimes, &speeds}) {
        column->clear();
    }
}

void EarlierPassages::Reserve(int rows) {
    for (auto* column : {&entryTimes, &intervals, &exitTimes, &speeds}) {
        column->reserve(static_cast<std::size_t>(rows));
    }
}

}  // namespace sonotime
