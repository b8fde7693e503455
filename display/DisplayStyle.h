#pragma once

#include "DrawingSurface.h"
#include "Plot.h"

namespace sonotime {

// How one paint draws: the edge of frames and cells (flat on paper), whether it goes to a
// printer and whether a measurement is running.
struct DisplayStyle {
    EdgeForm edge = EdgeForm::Sunken;
    bool printing = false;
    bool running = false;
};

// The settings that the chart and the crossing plots share: ranges as the data give them,
// a light grey solid grid, larger lettering on paper, and clipping to the plot area only on the
// screen while a measurement runs.
inline void ApplyDisplayPlotSettings(Plot& plot, const DisplayStyle& style) {
    plot.DisableRangeSnap();
    plot.EnableGrid();
    plot.SetGridColor(Rgb(220, 220, 220));
    plot.SetGridPenStyle(PenSolid);
    plot.SetSizeFactor(style.printing ? 4.0 : 1.2);
    plot.SetClipToPlotArea(style.printing ? 0 : (style.running ? 1 : 0));
}

}  // namespace sonotime
