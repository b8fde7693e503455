#include "TextPictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include "QtDrawingTools.h"

namespace sonotime {

void TextPictures::Select(const QFont& newFont, const QFontMetrics& newMetrics, Color color,
                          qreal newRatio) {
    font = newFont;
    metrics = newMetrics;
    textColor = color;
    ratio = newRatio;
    // The fonts come from font requests (face, weight, cell height), which these name; the
    // font's own key spells out every one of its attributes and costs more than a picture's copy.
    key = QStringLiteral("sonotime-text|%1|%2|%3|%4|%5|%6|%7|")
              .arg(font.families().join(QLatin1Char(',')), QString::number(font.weight()),
                   QString::number(font.styleHint()), QString::number(font.italic()),
                   QString::number(font.pixelSize()), QString::number(ratio),
                   QString::number(textColor));
    lastText.clear();
}

int TextPictures::Margin() const {
    return font.pixelSize() / 4 + 2;
}

QPixmap TextPictures::Drawn(const QString& text, const QColor& background) const {
    const int margin = background.alpha() == 0 ? Margin() : 0;
    const QSize size(metrics.horizontalAdvance(text) + 2 * margin,
                     metrics.ascent() + metrics.descent() + 2 * margin);
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(background);
    QPainter drawing(&picture);
    drawing.setRenderHint(QPainter::TextAntialiasing, true);
    drawing.setFont(font);
    drawing.setPen(ToQColor(textColor));
    drawing.drawText(QPoint(margin, margin + metrics.ascent()), text);
    return picture;
}

QPixmap TextPictures::Transparent(const QString& text) {
    if (text == lastText) {
        return lastPicture;
    }
    lastText = text;
    if (!QPixmapCache::find(key + text, &lastPicture)) {
        lastPicture = Drawn(text, Qt::transparent);
        QPixmapCache::insert(key + text, lastPicture);
    }
    return lastPicture;
}

bool TextPictures::InkBeyondCell(const QPixmap& clear) const {
    // The margins alone are read: the rows above and below the cell, and left and right of it.
    const QImage image = clear.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int margin = qRound(Margin() * ratio);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool beside = y >= margin && y < image.height() - margin;
        for (int x = 0; x < width; x = beside && x == margin - 1 ? width - margin : x + 1) {
            if (qAlpha(line[x]) != 0) {
                return true;
            }
        }
    }
    return false;
}

QPixmap TextPictures::Opaque(const QString& text, Color background) {
    // A text whose glyphs reach beyond its cell keeps the transparent picture in the place of
    // an opaque one, told apart by its alpha channel.
    const QString opaqueKey =
        key + QChar(1) + QString::number(background) + QLatin1Char('|') + text;
    QPixmap picture;
    if (!QPixmapCache::find(opaqueKey, &picture)) {
        const QPixmap clear = Transparent(text);
        picture = InkBeyondCell(clear) ? clear : Drawn(text, ToQColor(background));
        QPixmapCache::insert(opaqueKey, picture);
    }
    return picture.hasAlphaChannel() ? QPixmap() : picture;
}

}  // namespace sonotime
