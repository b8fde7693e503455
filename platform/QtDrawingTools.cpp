#include "QtDrawingTools.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <string>

namespace sonotime {
namespace {

QFont BaseFont(const Font& font) {
    QFont q;
    const bool sansSerif = font.face == "Swiss" || font.face == "Arial";
    if (font.face == "Swiss") {
        q.setFamilies({"Liberation Sans", "DejaVu Sans"});
    } else if (font.face == "Arial") {
        q.setFamilies({"Liberation Sans"});
    } else {
        q.setFamilies({QString::fromStdString(font.face)});
    }
    q.setStyleHint(sansSerif ? QFont::SansSerif : QFont::AnyStyle);
    const int weight = font.weight <= 0 ? FontWeightNormal : std::clamp(font.weight, 1, 1000);
    q.setWeight(static_cast<QFont::Weight>(weight));
    return q;
}

// Dash patterns in pen widths: dashes, dots, dash-dot and dash-dot-dot.
QList<qreal> DashPattern(std::int32_t style) {
    switch (style) {
        case PenDash:
            return {18, 6};
        case PenDot:
            return {3, 3};
        case PenDashDot:
            return {9, 6, 3, 6};
        case PenDashDotDot:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

}  // namespace

bool PixelDevice(const QPainter& painter) {
    return painter.paintEngine() != nullptr &&
           painter.paintEngine()->type() == QPaintEngine::Raster;
}

bool UnitIsPixel(const QPainter& painter) {
    return PixelDevice(painter) && painter.deviceTransform().type() <= QTransform::TxTranslate;
}

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QFont ToQFont(const Font& request) {
    // Fonts are asked for by their cell height (ascent plus descent) while Qt sizes them by the
    // em; the ratio of the two is a property of the typeface, measured once for each face and
    // weight: a paint selects a font a dozen times, and measuring one lays out its metrics anew.
    struct Typeface {
        std::string face;
        std::int32_t weight;
        double cellPerPixel;
    };
    thread_local std::vector<Typeface> measured;
    QFont q = BaseFont(request);
    const auto known = std::find_if(measured.begin(), measured.end(), [&](const Typeface& t) {
        return t.weight == request.weight && t.face == request.face;
    });
    double cellPerPixel = 1;
    if (known != measured.end()) {
        cellPerPixel = known->cellPerPixel;
    } else {
        constexpr int reference = 200;
        q.setPixelSize(reference);
        const QFontMetricsF reach(q);
        if (reach.ascent() + reach.descent() > 0) {
            cellPerPixel = (reach.ascent() + reach.descent()) / reference;
        }
        measured.push_back({request.face, request.weight, cellPerPixel});
    }
    const int height = std::max(request.height, 1);
    q.setPixelSize(std::max(1, static_cast<int>(height / cellPerPixel + 0.5)));
    return q;
}

QPen ToQPen(const Pen& pen) {
    if (pen.style == PenNull) {
        return Qt::NoPen;
    }
    QPen q(ToQColor(pen.color));
    const int width = std::max(pen.width, 1);
    q.setWidth(width);
    if (width == 1) {
        // A flat cap leaves the end point of a thin line undrawn.
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        const QList<qreal> pattern = DashPattern(pen.style);
        if (!pattern.isEmpty()) {
            q.setDashPattern(pattern);
        }
    } else if (width <= 3) {
        // Wide pens are solid, whatever style they were asked with. At two or three units a
        // round end covers the same cells as a square one, and the square end lets Qt draw the
        // line with its fast rasterizer instead of stroking curves.
        q.setCapStyle(Qt::SquareCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    return q;
}

EdgeColors EdgeColors::FromPalette(const QPalette& palette) {
    return {palette.color(QPalette::Dark), palette.color(QPalette::Light),
            palette.color(QPalette::Shadow), palette.color(QPalette::Midlight)};
}

EdgeColors EdgeColors::Default() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return FromPalette(QGuiApplication::palette());
    }
    return {QColor(0x80, 0x80, 0x80), QColor(0xFF, 0xFF, 0xFF), QColor(0x40, 0x40, 0x40),
            QColor(0xE3, 0xE3, 0xE3)};
}

QLineF ThinLine(QPoint from, QPoint to) {
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    QLineF line(from, to);
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0) {
            line.translate(1, dy / dx);
        }
    } else if (dy < 0) {
        line.translate(dx / dy, 1);
    }
    return line;
}

QRect ThinStraightCells(QPoint from, QPoint to) {
    const QPoint last(to.x() + (from.x() > to.x()) - (from.x() < to.x()),
                      to.y() + (from.y() > to.y()) - (from.y() < to.y()));
    return QRect(QPoint(std::min(from.x(), last.x()), std::min(from.y(), last.y())),
                 QPoint(std::max(from.x(), last.x()), std::max(from.y(), last.y())));
}

void DrawEdgeRing(QPainter& painter, const QRect& cells, const QColor& topLeft,
                  const QColor& bottomRight, bool fill) {
    if (cells.width() <= 0 || cells.height() <= 0) {
        return;
    }
    const QRect& r = cells;
    const QLine sides[] = {QLine(r.left(), r.top(), r.right(), r.top()),
                           QLine(r.left(), r.top(), r.left(), r.bottom()),
                           QLine(r.left(), r.bottom(), r.right() + 1, r.bottom()),
                           QLine(r.right(), r.top(), r.right(), r.bottom() + 1)};
    for (int k = 0; k < 4; k += 2) {
        const QColor& color = k == 0 ? topLeft : bottomRight;
        if (fill) {
            for (const QLine& line : {sides[k], sides[k + 1]}) {
                if (!line.isNull()) {
                    painter.fillRect(ThinStraightCells(line.p1(), line.p2()), color);
                }
            }
            continue;
        }
        QPen side(color, 1);
        side.setCosmetic(true);
        side.setCapStyle(Qt::FlatCap);
        painter.setPen(side);
        painter.drawLines(sides + k, 2);
    }
}

namespace {

// What Qt's raster engine takes for the two ways of filling a band, in nanoseconds as measured
// on x86-64: a rectangle costs a little and each of its rows more, whatever its width, while a
// row repeated down the band costs a picture of the row, made once, and a little a pixel.
constexpr double RectangleCost = 14;
constexpr double RectangleRowCost = 2.3;
constexpr double RepeatedRowCost = 2000;
constexpr double RepeatedPieceCost = 7;
constexpr double RepeatedPixelCost = 0.25;

// Whether the rectangles cover at least half of the rectangle around them, as the columns of a
// loud signal or of a dense zigzag do, standing side by side across the same rows: only there
// do bands pay for the search and for the rectangles they cut.
bool Crowded(std::span<const Rect> rects) {
    if (rects.empty()) {
        return false;
    }
    Rect around = rects.front();
    double cells = 0;
    for (const Rect& r : rects) {
        around = {std::min(around.left, r.left), std::min(around.top, r.top),
                  std::max(around.right, r.right), std::max(around.bottom, r.bottom)};
        cells += static_cast<double>(r.Width()) * r.Height();
    }
    return 2 * cells >= static_cast<double>(around.Width()) * around.Height();
}

}  // namespace

void ColumnFiller::Fill(QPainter& painter, std::span<const Rect> rects, const QColor& color) {
    // A row repeated gives the very cells of its rectangles only where a device unit is a pixel
    // and an opaque cell covers what lies below it, and a transparent one leaves it.
    const bool repeatable = painter.deviceTransform().type() <= QTransform::TxTranslate &&
                            painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                            painter.opacity() == 1 && color.alpha() == 255;
    constexpr std::int32_t MinBandRows = 16;
    constexpr std::int32_t MinBandPieces = 16;
    if (repeatable && Crowded(rects)) {
        GatherBands(rects, MinBandRows, MinBandPieces, bands);
    } else {
        bands.pieces.clear();
        bands.bandBottoms.clear();
        bands.rest.assign(rects.begin(), rects.end());
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    qrects.clear();
    for (const Rect& r : bands.rest) {
        qrects.emplace_back(r.left, r.top, r.Width(), r.Height());
    }
    // Each band's pieces, those that touch made one: as rectangles down the band where that
    // costs less, as one row repeated where that does.
    std::size_t first = 0;
    for (const std::int32_t bottom : bands.bandBottoms) {
        const std::int32_t top = bands.pieces[first].top;
        runs.clear();
        std::size_t end = first;
        for (; end < bands.pieces.size() && bands.pieces[end].top == top; ++end) {
            const Rect& piece = bands.pieces[end];
            if (!runs.empty() && piece.left <= runs.back().right) {
                runs.back().right = std::max(runs.back().right, piece.right);
            } else {
                runs.push_back(piece);
            }
        }
        first = end;
        const double rows = bottom - top;
        const double left = runs.front().left;
        const double width = runs.back().right - left;
        const double asRectangles =
            static_cast<double>(runs.size()) * (RectangleCost + rows * RectangleRowCost);
        const double asRepeatedRow =
            RepeatedRowCost + RepeatedPieceCost * runs.size() + RepeatedPixelCost * rows * width;
        if (asRectangles <= asRepeatedRow) {
            for (const Rect& run : runs) {
                qrects.emplace_back(run.left, top, run.Width(), bottom - top);
            }
        } else {
            DrawRepeatedRow(painter, top, bottom, color);
        }
    }
    painter.drawRects(qrects.data(), static_cast<int>(qrects.size()));
    painter.restore();
}

void ColumnFiller::DrawRepeatedRow(QPainter& painter, std::int32_t top, std::int32_t bottom,
                                   const QColor& color) {
    const std::int32_t left = runs.front().left;
    const std::int32_t right = runs.back().right;
    rowRects.clear();
    for (const Rect& run : runs) {
        rowRects.emplace_back(run.left - left, 0, run.Width(), 1);
    }
    QPixmap row(right - left, 1);
    row.fill(Qt::transparent);
    QPainter rowPainter(&row);
    rowPainter.setPen(Qt::NoPen);
    rowPainter.setBrush(color);
    rowPainter.drawRects(rowRects.data(), static_cast<int>(rowRects.size()));
    rowPainter.end();
    // Qt hands a tiled fill of a hundred rows or more to its thread pool, whose waking
    // costs more than such a band, and on a busy machine the paint waits for the threads.
    constexpr std::int32_t RowsAtOnce = 64;
    for (std::int32_t y = top; y < bottom; y += RowsAtOnce) {
        painter.drawTiledPixmap(QRect(left, y, right - left, std::min(RowsAtOnce, bottom - y)),
                                row);
    }
}

}  // namespace sonotime
