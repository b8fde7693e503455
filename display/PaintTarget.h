#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// Where one paint of the display goes: on the screen the window's off-screen picture (its
// backing store), limited to the area being repainted and shown in one copy after the paint, so
// the view never flickers; on a printer or in print preview the page itself.
class PaintTarget {
  public:
    virtual ~PaintTarget() = default;

    virtual bool IsPrinting() const = 0;
    // The surface to draw on in the view's own coordinates, with the area being painted already
    // filled with the background colour.
    virtual DrawingSurface& BeginPaint() = 0;
    // Ends the paint. A target that keeps its own picture shows it here.
    virtual void EndPaint() = 0;
};

}  // namespace sonotime
