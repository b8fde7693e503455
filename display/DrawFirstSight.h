#pragma once

#include "DrawingSurface.h"
#include "Geometry.h"

namespace sonotime {

// What the empty view says before anything has been measured: how to start a measurement, how
// to try the program without a light gate, and where the help is. Clears what the surface can
// reach and writes the lines centred in `rect`, one under the other.
void DrawFirstSight(DrawingSurface& surface, const Rect& rect);

}  // namespace sonotime
