#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sonotime {

// The display the view shows.
enum class DisplayMode : std::int32_t {
    Meter = 0,
    Chart = 1,
    LevelCrossing = 2,
};

// What the chart's span of time follows.
enum class ChartSpan : std::int32_t {
    FollowLive = 0,
    WholeRun = 1,
    Range = 2,
};

// What the view shows. The commands change it; the displays and the clipboard export read it.
// The window keeps the display and its columns from one start of the program to the next.
struct ViewState {
    DisplayMode displayMode = DisplayMode::Chart;
    bool showTimeInstants = false;     // crossing table column "t[s]"
    bool showTimeDifferences = false;  // column "dt[s]" and the time-difference plot
    bool showObjectSpeed = false;      // column "v[m/s]" and the speed plot
    // The first passage the level-crossing display's table shows; TableRows::FollowNewest (-1):
    // the newest that fit, as they come.
    int tableFirstRow = -1;
    // The table's row (from 0) of the passage chosen in it, or -1: it is highlighted.
    int chosenRow = -1;
    // The rows of the passages the results leave out, ascending: the table strikes them through
    // and the crossing plots draw their points apart, out of their means.
    std::vector<int> leftOutRows;
    // The chart's span of time: the live window (or the last one) as values come, the whole of
    // the shown run's kept sound, or [chartStart, chartEnd] s of it, as the user zoomed and
    // panned.
    ChartSpan chartSpan = ChartSpan::FollowLive;
    double chartStart = 0.0;
    double chartEnd = 0.0;

    bool AnyColumn() const { return showTimeInstants || showTimeDifferences || showObjectSpeed; }
    bool LeftOut(int row) const {
        return std::binary_search(leftOutRows.begin(), leftOutRows.end(), row);
    }
    friend bool operator==(const ViewState&, const ViewState&) = default;
};

}  // namespace sonotime
