#pragma once

#include "AcquisitionSettings.h"
#include "CrossingSnapshot.h"
#include "DisplaySnapshot.h"
#include "Geometry.h"
#include "MeasurementEngine.h"
#include "PaintTarget.h"
#include "ViewState.h"

namespace sonotime {

// The view's drawing: lays out the selected display from the whole client rectangle and draws
// it through a PaintTarget. Owns the chart's arrays, allocated once with it, so that a paint
// allocates nothing for the data.
class DisplayPainter {
  public:
    DisplayPainter(const MeasurementEngine& engine, const AcquisitionSettings& settings);

    // Draws the display. With an empty history nothing is drawn and the target is not begun:
    // returns false. On a printer `printRect` comes in as the page's drawing rectangle and goes
    // out as the centred print box; on the screen it is not used.
    bool DrawDisplay(PaintTarget& target, const ViewState& view, const Rect& clientRect,
                     Rect& printRect);

  private:
    const MeasurementEngine& engine;
    const AcquisitionSettings& settings;
    DisplaySnapshot snapshot;
    CrossingPlotPoints plotPoints;
};

}  // namespace sonotime
