#include "QtDrawingSurface.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>
#include <utility>

namespace sonotime {
namespace {

// The cells from (left, top) to (right - 1, bottom - 1), whichever way round the corners come.
QRect Cells(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPoint ToQPoint(Point point) {
    return QPoint(point.x, point.y);
}

// The pictures of large texts take some megabytes: a full-HD table's digits are some 80
// pixels high, the meter's hundreds. Qt's default room for its pixmap cache would keep only a
// part of a paint's texts.
constexpr int TextPictureCacheKilobytes = 64 * 1024;

}  // namespace

QtDrawingSurface::QtDrawingSurface(QPainter& painter, bool printing, EdgeColors edgeColors)
    : painter(painter), printing(printing), edgeColors(std::move(edgeColors)) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(ToQPen(pen));
    painter.setBrush(ToQColor(brush.color));
    qfont = ToQFont(font);
    painter.setFont(qfont);
    painter.setBackground(ToQColor(bkColor));
    painter.setBackgroundMode(Qt::OpaqueMode);
    if (painter.hasClipping()) {
        area = painter.clipBoundingRect().toAlignedRect();
        clip = area;
    }
    if (PixelDevice(painter) && QPixmapCache::cacheLimit() < TextPictureCacheKilobytes) {
        QPixmapCache::setCacheLimit(TextPictureCacheKilobytes);
    }
}

double QtDrawingSurface::DotsPerInch() const {
    const QPaintDevice* device = painter.device();
    return device != nullptr && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96.0;
}

Pen QtDrawingSurface::SelectPen(const Pen& newPen) {
    Pen previous = std::exchange(pen, newPen);
    painter.setPen(ToQPen(pen));
    return previous;
}

Brush QtDrawingSurface::SelectBrush(const Brush& newBrush) {
    Brush previous = std::exchange(brush, newBrush);
    painter.setBrush(ToQColor(brush.color));
    return previous;
}

Font QtDrawingSurface::SelectFont(const Font& newFont) {
    // Drawers select a font and then the previous one back: the same font keeps its metrics.
    if (newFont == font) {
        return font;
    }
    Font previous = std::exchange(font, newFont);
    metrics.reset();
    pictures.Forget();
    qfont = ToQFont(font);
    painter.setFont(qfont);
    return previous;
}

Color QtDrawingSurface::SetBkColor(Color color) {
    Color previous = std::exchange(bkColor, color);
    painter.setBackground(ToQColor(bkColor));
    return previous;
}

Color QtDrawingSurface::SetTextColor(Color color) {
    if (color != textColor) {
        pictures.Forget();
    }
    return std::exchange(textColor, color);
}

BackgroundMode QtDrawingSurface::SetBkMode(BackgroundMode mode) {
    BackgroundMode previous = std::exchange(bkMode, mode);
    painter.setBackgroundMode(mode == BackgroundMode::Opaque ? Qt::OpaqueMode
                                                             : Qt::TransparentMode);
    return previous;
}

void QtDrawingSurface::MoveTo(std::int32_t x, std::int32_t y) {
    position = {x, y};
}

void QtDrawingSurface::LineTo(std::int32_t x, std::int32_t y) {
    const Point start = std::exchange(position, {x, y});
    const QPoint from = ToQPoint(start);
    const QPoint to(x, y);
    if (from == to) {
        return;
    }
    // Qt strokes a wide line as a shape, at a cost many times that of filling its cells. The
    // cells of a level or upright line are those Qt strokes, at any scale; a slanting line is
    // filled only where a unit is a pixel, and differs from Qt's stroke at the odd cell whose
    // centre lies within a hair of its edge, where Qt's fixed-point steps decide.
    const bool straight = from.x() == to.x() || from.y() == to.y();
    if (pen.width == 2 && pen.style != PenNull &&
        (straight ? PixelDevice(painter) : UnitIsPixel(painter))) {
        WideLineRuns(start, position, pen.width, spanRects);
        columnFiller.Fill(painter, spanRects, ToQColor(pen.color));
        return;
    }
    if (straight && pen.width <= 1 && pen.style == PenSolid && UnitIsPixel(painter)) {
        painter.fillRect(ThinStraightCells(from, to), ToQColor(pen.color));
        return;
    }
    // A wide pen's square ends cover both end points whichever way the line runs.
    painter.drawLine(pen.width > 1 ? QLineF(from, to) : ThinLine(from, to));
}

void QtDrawingSurface::Polyline(std::span<const Point> points) {
    if (points.size() < 2) {
        return;
    }
    if (pen.width > 1) {
        // The lines as LineTo draws them one after another, each with its own square ends; on
        // pixels their cells are gathered by column, where a zigzag covers most of each.
        if (pen.width == 2 && pen.style != PenNull && UnitIsPixel(painter)) {
            WidePolylineColumns(points, pen.width, wide);
            GatherColumns(wide.columns, spanRects, otherLines);
            columnFiller.Fill(painter, spanRects, ToQColor(pen.color));
            return;
        }
        lines.clear();
        for (std::size_t k = 1; k < points.size(); ++k) {
            if (points[k - 1] != points[k]) {
                lines.emplace_back(ToQPoint(points[k - 1]), ToQPoint(points[k]));
            }
        }
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        return;
    }
    // Styled pens keep every point, so that dashes stay in step.
    if (pen.style != PenSolid) {
        painter.drawPolyline(ToQPolygon(points));
        return;
    }
    // Thin lines are drawn one by one, each from its start up to its end cell, which the next
    // line then starts with: Qt's own joints, in a polyline, drop or add a cell where a line
    // turns. A long signal becomes a line a column of pixels, and on a screen or an image
    // the columns become rectangles, which Qt fills a row at a time.
    ColumnSpans(points, spans);
    std::span<const CellLine> thin = spans;
    if (PixelDevice(painter)) {
        GatherColumns(spans, spanRects, otherLines);
        columnFiller.Fill(painter, spanRects, ToQColor(pen.color));
        thin = otherLines;
    }
    lines.clear();
    for (const CellLine& line : thin) {
        lines.push_back(ThinLine(ToQPoint(line.from), ToQPoint(line.to)));
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

bool QtDrawingSurface::DrawThinShape(const QRect& cells) {
    if (cells.width() > 2 && cells.height() > 2) {
        return false;
    }
    if (!cells.isEmpty() && pen.style != PenNull) {
        painter.fillRect(cells, ToQColor(pen.color));
    }
    return true;
}

void QtDrawingSurface::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
    const QRect cells = Cells(left, top, right, bottom);
    if (DrawThinShape(cells)) {
        return;
    }
    if (pen.style != PenNull && pen.width == 2) {
        // The squares of a plot's points: the outline of a two-unit pen runs centred on the
        // rectangle from (left, top) to (right - 1, bottom - 1) and so covers the cells from
        // left - 1 to right - 1, the brush the cells inside it. Two fills give the cells Qt
        // strokes, without stroking a path for each of hundreds of squares a paint.
        painter.fillRect(
            QRect(cells.left() - 1, cells.top() - 1, cells.width() + 1, cells.height() + 1),
            ToQColor(pen.color));
        const QRect inside = cells.adjusted(1, 1, -2, -2);
        if (!inside.isEmpty() && brush.color != pen.color) {
            painter.fillRect(inside, ToQColor(brush.color));
        }
        return;
    }
    // A stroked QRect covers one cell more than its size: the outline ends at right - 1.
    painter.drawRect(cells.adjusted(0, 0, -1, -1));
}

void QtDrawingSurface::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    const QRect cells = Cells(left, top, right, bottom);
    if (!DrawThinShape(cells)) {
        painter.drawEllipse(cells.adjusted(0, 0, -1, -1));
    }
}

void QtDrawingSurface::Polygon(std::span<const Point> points) {
    if (points.empty()) {
        return;
    }
    const QRect bounds = ToQPolygon(points).boundingRect();
    if (bounds.width() <= 1 && bounds.height() <= 1) {
        // Degenerate: all corners on one cell.
        DrawThinShape(QRect(bounds.topLeft(), QSize(1, 1)));
        return;
    }
    // A dashed outline's gaps take the background; a stamp keeps none.
    const bool solid = pen.style == PenSolid || pen.style == PenNull;
    if (!solid || !UnitIsPixel(painter) ||
        !stamp.Draw(painter, polygon, painter.pen(), painter.brush().color())) {
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
}

const QPolygon& QtDrawingSurface::ToQPolygon(std::span<const Point> points) {
    polygon.clear();
    for (const Point& point : points) {
        polygon << ToQPoint(point);
    }
    return polygon;
}

void QtDrawingSurface::FillSolidRect(const Rect& rect, Color color) {
    painter.fillRect(Cells(rect.left, rect.top, rect.right, rect.bottom), ToQColor(color));
}

const QFontMetrics& QtDrawingSurface::Metrics() {
    if (!metrics) {
        metrics.emplace(qfont, painter.device());
    }
    return *metrics;
}

Size QtDrawingSurface::TextExtent(const QString& text) {
    // On pixels the width comes with the picture: Qt lays a text out anew at each measurement.
    const QFontMetrics& m = Metrics();
    const int width = PixelDevice(painter)
                          ? Pictures().Transparent(text).deviceIndependentSize().toSize().width() -
                                2 * pictures.Margin()
                          : m.horizontalAdvance(text);
    return {width, m.ascent() + m.descent()};
}

Size QtDrawingSurface::GetTextExtent(std::string_view text) {
    return TextExtent(ToQString(text));
}

TextPictures& QtDrawingSurface::Pictures() {
    if (!pictures.Selected()) {
        pictures.Select(qfont, Metrics(), textColor, painter.device()->devicePixelRatioF());
    }
    return pictures;
}

void QtDrawingSurface::DrawTextCell(const QString& text, QPoint topLeft,
                                    const std::optional<QRect>& bounds) {
    const Size extent = TextExtent(text);
    const QRect cell(topLeft, QSize(extent.cx, extent.cy));
    if (font.escapement == 0 && PixelDevice(painter)) {
        // Over an opaque background the text's cell is one copy, where nothing reaches beyond it.
        const QPixmap opaque =
            bkMode == BackgroundMode::Opaque ? Pictures().Opaque(text, bkColor) : QPixmap();
        if (bkMode == BackgroundMode::Opaque && opaque.isNull()) {
            painter.fillRect(bounds ? cell & *bounds : cell, ToQColor(bkColor));
        }
        const QPixmap picture = opaque.isNull() ? Pictures().Transparent(text) : opaque;
        const int margin = opaque.isNull() ? pictures.Margin() : 0;
        const QRect whole(topLeft - QPoint(margin, margin),
                          picture.deviceIndependentSize().toSize());
        // A picture cut at the bounds is its part inside them: no clip needs setting.
        const QRect shown = bounds ? whole & *bounds : whole;
        const qreal ratio = picture.devicePixelRatio();
        if (!shown.isEmpty()) {
            painter.drawPixmap(shown.topLeft(), picture,
                               QRectF(QPointF(shown.topLeft() - whole.topLeft()) * ratio,
                                      QSizeF(shown.size()) * ratio));
        }
        return;
    }
    painter.save();
    if (bounds) {
        painter.setClipRect(*bounds, Qt::IntersectClip);
    }
    painter.translate(topLeft);
    // Escapement turns counter-clockwise; y grows downwards.
    painter.rotate(-font.escapement / 10.0);
    if (bkMode == BackgroundMode::Opaque) {
        painter.fillRect(cell.translated(-topLeft), ToQColor(bkColor));
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(ToQColor(textColor));
    painter.drawText(QPoint(0, Metrics().ascent()), text);
    painter.restore();
}

void QtDrawingSurface::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    DrawTextCell(ToQString(text), QPoint(x, y), std::nullopt);
}

void QtDrawingSurface::DrawText(std::string_view text, const Rect& rect, std::uint32_t format) {
    const QString qtext = ToQString(text);
    const Size extent = TextExtent(qtext);
    std::int32_t x = rect.left;
    if (format & TextCenter) {
        x = rect.left + (rect.Width() - extent.cx) / 2;
    } else if (format & TextRight) {
        x = rect.right - extent.cx;
    }
    std::int32_t y = rect.top;
    if ((format & TextVCenter) && (format & TextSingleLine)) {
        y = rect.top + (rect.Height() - extent.cy) / 2;
    }
    DrawTextCell(qtext, QPoint(x, y), Cells(rect.left, rect.top, rect.right, rect.bottom));
}

void QtDrawingSurface::DrawEdge(const Rect& rect, EdgeForm form) {
    const QRect cells = Cells(rect.left, rect.top, rect.right, rect.bottom);
    if (form == EdgeForm::Flat) {
        DrawEdgeRing(painter, cells, Qt::black, Qt::black, UnitIsPixel(painter));
    } else {
        DrawEdgeRing(painter, cells, edgeColors.shadow, edgeColors.highlight, UnitIsPixel(painter));
        DrawEdgeRing(painter, cells.adjusted(1, 1, -1, -1), edgeColors.darkShadow, edgeColors.light,
                     UnitIsPixel(painter));
    }
    painter.setPen(ToQPen(pen));
}

Rect QtDrawingSurface::GetClipBox() const {
    // The device's extent in the painter's units: a widget measures itself in them, an image
    // in pixels of which a high-density one has several a unit.
    const QPaintDevice* device = painter.device();
    QRect reach;
    if (device != nullptr) {
        const qreal ratio =
            device->devType() == QInternal::Widget ? 1 : device->devicePixelRatioF();
        reach = QRect(0, 0, qRound(device->width() / ratio), qRound(device->height() / ratio));
        reach = painter.transform().inverted().mapRect(reach);
    }
    if (clip) {
        reach &= *clip;
    }
    return {reach.left(), reach.top(), reach.left() + reach.width(), reach.top() + reach.height()};
}

void QtDrawingSurface::SelectClipRect(const Rect& rect) {
    // Never beyond the clip the painter brought along, such as the area of a paint.
    const QRect cells = Cells(rect.left, rect.top, rect.right, rect.bottom);
    clip = area ? cells & *area : cells;
    painter.setClipRect(*clip, Qt::ReplaceClip);
}

}  // namespace sonotime
