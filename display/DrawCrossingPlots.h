#pragma once

#include <vector>

#include "CrossingSnapshot.h"
#include "DisplayStyle.h"
#include "DrawingSurface.h"
#include "ViewState.h"

namespace sonotime {

// Room for the points of one crossing plot: the plots leave out values that are not finite. It
// holds the engine's tables from the start and grows only for an engine that keeps every passage.
struct CrossingPlotPoints {
    std::vector<double> x = std::vector<double>(MeasurementEngine::MaxCrossings);
    std::vector<double> y = std::vector<double>(MeasurementEngine::MaxCrossings);
    // The points of the passages left out of the results.
    std::vector<double> outX = std::vector<double>(MeasurementEngine::MaxCrossings);
    std::vector<double> outY = std::vector<double>(MeasurementEngine::MaxCrossings);
};

// Below the chart: the time differences and the speeds against the entry times, side by side
// when both columns are shown, each with the mean of its values in its upper right corner ("mean
// 0.8057 s"). Values that are missing (not finite) are left out of the plot and its mean; the
// passages the view leaves out of the results are drawn as red crosses and kept out of the mean.
// `points` is the caller's room for the points, so that a paint allocates nothing.
void DrawCrossingPlots(DrawingSurface& surface, const Rect& lower, const DisplayStyle& style,
                       const ViewState& view, const CrossingSnapshot& tables,
                       CrossingPlotPoints& points);

}  // namespace sonotime
