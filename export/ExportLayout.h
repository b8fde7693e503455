#pragma once

namespace sonotime {

// The four tables of the data behind a display.
enum class ExportLayout {
    CrossingTable,     // row number, entry time, interval to the next entry, speed
    TriggeredCapture,  // time and value of every captured value
    History,           // time and value of every stored value, oldest first
    Mean,              // the mean of the newest ten values
};

}  // namespace sonotime
