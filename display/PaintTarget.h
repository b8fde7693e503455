#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// Where one paint of the display goes: on the screen an off-screen picture of the area being
// repainted, shown in one copy when the paint ends, so the view never flickers; on a printer or
// in print preview the page itself.
class PaintTarget {
  public:
    virtual ~PaintTarget() = default;

    virtual bool IsPrinting() const = 0;
    // The surface to draw on in the view's own coordinates, with the area being painted already
    // filled with the background colour.
    virtual DrawingSurface& BeginPaint() = 0;
    // Shows what was drawn (the one copy to the screen); nothing to do on a printer.
    virtual void EndPaint() = 0;
};

}  // namespace sonotime
