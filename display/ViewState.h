#pragma once

#include <cstdint>

namespace sonotime {

// The display the view shows.
enum class DisplayMode : std::int32_t {
    Meter = 0,
    Chart = 1,
    LevelCrossing = 2,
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

    bool AnyColumn() const { return showTimeInstants || showTimeDifferences || showObjectSpeed; }
    friend bool operator==(const ViewState&, const ViewState&) = default;
};

}  // namespace sonotime
