#pragma once

#include <QColor>
#include <QFont>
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

// The drawing's colours, pens and fonts in Qt's terms.
QColor ToQColor(Color color);
// Lines and outlines of one unit are cosmetic with flat ends, which leave a line's end point
// undrawn; wider ones are solid.
QPen ToQPen(const Pen& pen);
// The Qt font that a font request resolves to.
QFont ToQFont(const Font& font);

// The cells of a line of a two-unit pen with square ends from `from` to `to` where the line is
// upright or level: a rectangle one unit beyond each end point and one unit to its top and
// left. Nothing for any other line.
std::optional<QRect> SquareLineCells(QPoint from, QPoint to, std::int32_t width);

// Fills the rectangles of a long signal's columns in one colour, keeping its room between calls.
// Where hundreds of narrow rectangles cross the same rows, as a loud signal's do, those rows are
// one row of them repeated down the band: Qt fills a rectangle a row at a time, and a row of one
// cell costs about as much as a row across the whole chart.
class ColumnFiller {
  public:
    void Fill(QPainter& painter, std::span<const Rect> rects, const QColor& color);

  private:
    ColumnBands bands;
    std::vector<QRect> qrects;
};

}  // namespace sonotime
