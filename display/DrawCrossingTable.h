#pragma once

#include "CrossingSnapshot.h"
#include "DrawingSurface.h"
#include "TableRows.h"
#include "ViewState.h"

namespace sonotime {

// The crossing table at the right of `rect`: a title row and the crossing instants that fit, one
// row each, in the columns the view shows: the newest, or those from the view's first row on.
// Returns `rect` with its right edge moved left by the table's width and the gap to the chart;
// `shown`, when given, gets the rows the table showed.
Rect DrawCrossingTable(DrawingSurface& surface, Rect rect, EdgeForm edge, const ViewState& view,
                       const CrossingSnapshot& tables, TableRows* shown = nullptr);

}  // namespace sonotime
