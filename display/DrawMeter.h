#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// The numerical display: `mean` (the mean of the newest values) as large as the rectangle
// allows, centred in a frame with the given edge.
void DrawMeter(DrawingSurface& surface, const Rect& rect, EdgeForm edge, double mean);

}  // namespace sonotime
