/*
 * Paints a view area into the caller's image: PrepareAreaImage sizes it first, then BeginPaint
 * clears the area and hands out a surface that stays valid until EndPaint.
 */
#include "ImagePaintTarget.h"

#include <cmath>

namespace sonotime {

ImagePaintTarget::ImagePaintTarget(QImage& image, const QRect& area) : image(image), area(area) {}

ImagePaintTarget::~ImagePaintTarget() {
    EndPaint();
}

DrawingSurface& ImagePaintTarget::BeginPaint() {
    EndPaint();
    painter.begin(&image);
    // The view's coordinates: the area's top left corner lands on the image's origin.
    painter.translate(-area.topLeft());
    surface.emplace(painter);
    surface->FillSolidRect(
        Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
        surface->GetBkColor());
    return *surface;
}

void ImagePaintTarget::EndPaint() {
    // The surface draws through the painter, so it goes first.
    surface.reset();
    if (painter.isActive()) {
        painter.end();
    }
}

void PrepareAreaImage(QImage& image, const QRect& area, qreal ratio) {
    // Rounded up so the last partial pixel is covered: 101 units at ratio 1.5 make 152 pixels, not
    // 151.
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)),
                       static_cast<int>(std::ceil(area.height() * ratio)));
    if (image.size() != pixels || image.format() != QImage::Format_RGB32) {
        image = QImage(pixels, QImage::Format_RGB32);
    }
    image.setDevicePixelRatio(ratio);
}

}  // namespace sonotime
