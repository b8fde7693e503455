#pragma once

#include "ExportLayout.h"
#include "ViewState.h"

namespace sonotime {

// The data behind the display the view shows: the crossing table when the level-crossing
// display shows at least one column, its triggered capture when it shows none, the stored
// history behind the chart and the recent mean behind the meter.
inline ExportLayout ExportLayoutFor(const ViewState& view) {
    switch (view.displayMode) {
        case DisplayMode::LevelCrossing:
            return view.AnyColumn() ? ExportLayout::CrossingTable : ExportLayout::TriggeredCapture;
        case DisplayMode::Meter:
            return ExportLayout::Mean;
        case DisplayMode::Chart:
            break;
    }
    return ExportLayout::History;
}

}  // namespace sonotime
