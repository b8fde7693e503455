#pragma once

#include "DisplaySnapshot.h"
#include "DisplayStyle.h"
#include "DrawCrossingPlots.h"
#include "DrawingSurface.h"
#include "ViewState.h"

namespace sonotime {

// The signal against time in a frame. In the level-crossing display the chart adds the
// threshold band and a mark at every crossing, and gives the lower half of its frame to the
// crossing plots when the time-difference or speed column is shown. Returns the rectangle of the
// signal's plot. Plots that lie wholly outside the surface's clip box are not drawn.
Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points);

}  // namespace sonotime
