#pragma once

#include "DisplaySnapshot.h"
#include "DisplayStyle.h"
#include "DrawCrossingPlots.h"
#include "DrawingSurface.h"
#include "RunChart.h"
#include "ViewState.h"

namespace sonotime {

// The signal against time in a frame. In the level-crossing display the chart adds the
// threshold band and a mark at every crossing, and gives the lower half of its frame to the
// crossing plots when the time-difference or speed column is shown. Returns the rectangle of the
// signal's plot. Plots that lie wholly outside the surface's clip box are not drawn.
Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points);
// The same, at the span of time the view asks for: the live or last window as above, the whole
// run, a span the user zoomed and panned to, or the chosen passage with its entry and exit
// marked and its dark time written beside them (with two gates the chosen pair's passages at
// both gates, each gate's dark time and the time between the entries). Any span but the window
// comes from the run's kept values in `run` when it has them (from the window's values
// otherwise), at two points a column of pixels at most, with the time axis across the span and
// the value axis taking in every gate's band. `run` says what was shown.
Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points,
               RunChart& run);

}  // namespace sonotime
