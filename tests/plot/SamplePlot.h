#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// A plot that shows what the component draws: a decaying signal as lines, the crossings of a
// threshold as marks on the top edge with event lines, interval bars, annotations and both
// axis titles. Returns what Render returned.
int DrawSamplePlot(DrawingSurface& surface, const Rect& area);

}  // namespace sonotime
