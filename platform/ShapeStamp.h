#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>

namespace sonotime {

// A small shape that a paint draws again and again, such as a chart's marks, drawn once by Qt
// into a picture that is then copied to every place the shape goes: copying costs a fraction of
// filling and outlining the shape anew, and gives its very pixels, since Qt's aliased drawing
// moved by whole pixels is the same drawing moved. Only for painters whose units are pixels.
class ShapeStamp {
  public:
    // Draws the polygon (odd-even fill) with `pen` and `brush`, from the picture of the last
    // polygon of the same shape, pen and brush or from a new one. False, drawing nothing, for
    // a polygon too large or with too many corners to be worth a picture.
    bool Draw(QPainter& painter, const QPolygon& polygon, const QPen& pen, const QColor& brush);

  private:
    QPolygon shape;  // the polygon that the picture shows, moved to start at (0, 0)
    QPen shapePen;
    QColor shapeBrush;
    QPixmap picture;
    QPoint offset;  // from the polygon's first corner to the picture's top left
};

}  // namespace sonotime
