#include "ShapeStamp.h"

namespace sonotime {
namespace {

// Marks are a dozen pixels across; a larger shape is drawn as it is.
constexpr int MaxCorners = 8;
constexpr int MaxExtent = 64;

bool SameShape(const QPolygon& shape, const QPolygon& polygon) {
    if (shape.size() != polygon.size()) {
        return false;
    }
    const QPoint start = polygon.first();
    for (qsizetype k = 0; k < polygon.size(); ++k) {
        if (polygon[k] - start != shape[k]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ShapeStamp::Draw(QPainter& painter, const QPolygon& polygon, const QPen& pen,
                      const QColor& brush) {
    // A copy is drawn over what lies below as the shape would be only in the plain mode.
    if (polygon.isEmpty() || polygon.size() > MaxCorners ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1) {
        return false;
    }
    if (picture.isNull() || !SameShape(shape, polygon) || pen != shapePen || brush != shapeBrush) {
        // A pixel of room on each side for the outline of a one-pixel pen.
        const QRect bounds = polygon.boundingRect().adjusted(-1, -1, 1, 1);
        if (bounds.width() > MaxExtent || bounds.height() > MaxExtent) {
            return false;
        }
        shape = polygon.translated(-polygon.first());
        shapePen = pen;
        shapeBrush = brush;
        offset = bounds.topLeft() - polygon.first();
        picture = QPixmap(bounds.size());
        picture.fill(Qt::transparent);
        QPainter drawing(&picture);
        drawing.setPen(pen);
        drawing.setBrush(brush);
        drawing.translate(-bounds.topLeft());
        drawing.drawPolygon(polygon, Qt::OddEvenFill);
    }
    painter.drawPixmap(polygon.first() + offset, picture);
    return true;
}

}  // namespace sonotime
