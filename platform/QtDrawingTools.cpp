#include "QtDrawingTools.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>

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

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QFont ToQFont(const Font& request) {
    // Fonts are asked for by their cell height (ascent plus descent) while Qt sizes them by the
    // em; the ratio of the two is a property of the typeface.
    constexpr int reference = 200;
    QFont q = BaseFont(request);
    q.setPixelSize(reference);
    const QFontMetricsF reach(q);
    const double cellPerPixel =
        reach.ascent() + reach.descent() > 0 ? (reach.ascent() + reach.descent()) / reference : 1;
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

}  // namespace sonotime
