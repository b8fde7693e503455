#pragma once

#include "CrossingSnapshot.h"
#include "DrawingSurface.h"
#include "ViewState.h"

namespace sonotime {

// The crossing table at the right of `rect`: a title row and the newest crossing instants that
// fit, one row each, in the columns the view shows. Returns `rect` with its right edge moved left
// by the table's width and the gap to the chart.
Rect DrawCrossingTable(DrawingSurface& surface, Rect rect, EdgeForm edge, const ViewState& view,
                       const CrossingSnapshot& tables);

}  // namespace sonotime
