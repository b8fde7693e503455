#pragma once

#include "PaintTarget.h"

namespace sonotime {

// A paint straight onto a surface that is already there: a printer's page, a file being
// written, or a recording surface in tests. The area the surface can reach is cleared to its
// background colour when the paint begins.
class SurfacePaintTarget : public PaintTarget {
  public:
    explicit SurfacePaintTarget(DrawingSurface& surface) : surface(surface) {}

    bool IsPrinting() const override { return surface.IsPrinting(); }
    DrawingSurface& BeginPaint() override {
        surface.FillSolidRect(surface.GetClipBox(), surface.GetBkColor());
        return surface;
    }
    void EndPaint() override {}

  private:
    DrawingSurface& surface;
};

}  // namespace sonotime
