#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ColumnSpans.h"
#include "DrawingSurface.h"

namespace sonotime {

// The four colours of a sunken edge, as the widget palette gives them on screen.
struct EdgeColors {
    QColor shadow;      // outer ring, top and left
    QColor highlight;   // outer ring, bottom and right
    QColor darkShadow;  // inner ring, top and left
    QColor light;       // inner ring, bottom and right

    static EdgeColors FromPalette(const QPalette& palette);
    // The application's palette when there is an application, classic grey shades otherwise.
    static EdgeColors Default();
};

// The style of a pen that draws nothing.
constexpr std::int32_t PenNull = 5;

// Whether the painter draws pixels (a screen or an image) rather than a page or a vector file,
// which keep texts as text and lines as lines at any scale.
bool PixelDevice(const QPainter& painter);
// Whether a unit is one pixel of such a device, where a fill of whole units covers the very
// cells that Qt's drawing of one-pixel lines and small shapes does.
bool UnitIsPixel(const QPainter& painter);

// The drawing's colours, pens and fonts in Qt's terms.
QColor ToQColor(Color color);
// Lines and outlines of one unit are cosmetic with flat ends, which leave a line's end point
// undrawn; wider ones are solid.
QPen ToQPen(const Pen& pen);
// The Qt font that a font request resolves to.
QFont ToQFont(const Font& font);

// Qt walks a thin line along its major axis from the smaller coordinate to the larger and
// leaves the larger end undrawn. A line running the other way is therefore moved one unit along
// itself, so that its start is drawn and its end is not, as for every other line.
QLineF ThinLine(QPoint from, QPoint to);
// The cells of a thin level or upright line from `from` up to, not including, `to`: those Qt
// draws for it, a pixel at a time, where one fill does.
QRect ThinStraightCells(QPoint from, QPoint to);

// One ring of an edge, one unit wide inside `cells`: the top-left colour on the top row and left
// column, the bottom-right colour on the bottom row and right column, which take the corners.
// Its sides are lines of a cosmetic pen, which stay one pixel wide on a page shown at any scale,
// or, with `fill` where a unit is a pixel, fills of their cells: Qt walks a line a pixel at a
// time. The painter's pen is left changed.
void DrawEdgeRing(QPainter& painter, const QRect& cells, const QColor& topLeft,
                  const QColor& bottomRight, bool fill);

// Fills the rectangles of a long signal's or a zigzag's columns in one colour, keeping its room
// between calls. Where hundreds of narrow rectangles cross the same rows, as a loud signal's or a
// pendulum's alternating times do, those rows are one row of them repeated down the band, or
// their touching parts wider rectangles, whichever costs Qt less: Qt fills a rectangle a row at a
// time, and a row of one cell costs about as much as a row across the whole chart.
class ColumnFiller {
  public:
    void Fill(QPainter& painter, std::span<const Rect> rects, const QColor& color);

  private:
    // The band from `top` to `bottom` as the row of `runs` repeated.
    void DrawRepeatedRow(QPainter& painter, std::int32_t top, std::int32_t bottom,
                         const QColor& color);

    ColumnBands bands;
    std::vector<Rect> runs;  // a band's pieces, those that touch made one
    std::vector<QRect> qrects;
    std::vector<QRect> rowRects;
};

}  // namespace sonotime
