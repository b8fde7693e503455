#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

#include "PaintTarget.h"
#include "QtDrawingSurface.h"

namespace sonotime {

// The screen's off-screen picture: a paint of the view's area `area` (logical units) goes into
// `image`, which holds that area at the image's device pixel ratio, with the view's own
// coordinates, so that the displays draw as if on the window. The caller shows the image in one
// copy when the paint has ended.
class ImagePaintTarget : public PaintTarget {
  public:
    // `image` must be at least area.size() x its device pixel ratio.
    ImagePaintTarget(QImage& image, const QRect& area);
    ~ImagePaintTarget() override;

    bool IsPrinting() const override { return false; }
    DrawingSurface& BeginPaint() override;
    void EndPaint() override;

  private:
    QImage& image;
    QRect area;
    QPainter painter;
    std::optional<QtDrawingSurface> surface;
};

// Makes `image` fit a paint of `area` on a device of pixel ratio `ratio`, keeping its memory
// when the size is unchanged, so that steady repaints allocate nothing.
void PrepareAreaImage(QImage& image, const QRect& area, qreal ratio);

}  // namespace sonotime
