#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QString>

#include "Geometry.h"

namespace sonotime {

// The pictures of texts in one font and text colour on one pixel device, drawn once by Qt and
// kept in Qt's pixmap cache across paints: a table's digits, a meter's and a plot's labels are
// the same few texts paint after paint, and copying a picture costs a fraction of laying out and
// writing the text anew.
class TextPictures {
  public:
    // The font, its metrics, the text colour and the device's pixels a unit that the next
    // pictures are for.
    void Select(const QFont& font, const QFontMetrics& metrics, Color textColor, qreal ratio);
    // Forgets the selection, after a change of font or text colour.
    void Forget() { key.clear(); }
    bool Selected() const { return !key.isEmpty(); }

    // Room around a text's cell for glyphs that reach beyond its advance or the font's ascent
    // and descent, in units.
    int Margin() const;
    // The text over a clear background, its cell's top left Margin() units in from the
    // picture's top left; blended pixel by pixel over what lies below.
    QPixmap Transparent(const QString& text);
    // The text over `background`, its cell alone, as Qt writes it over a cell filled with that
    // colour; a null pixmap where a glyph reaches beyond the cell, which the cell would cut.
    // Copied without blending.
    QPixmap Opaque(const QString& text, Color background);

  private:
    QPixmap Drawn(const QString& text, const QColor& background) const;
    bool InkBeyondCell(const QPixmap& clear) const;

    QString key;  // the selection, in the cache's keys
    QFont font;
    QFontMetrics metrics{QFont()};
    Color textColor = 0;
    qreal ratio = 1;
    // A text is measured and drawn right after: the last picture saves looking it up again.
    QString lastText;
    QPixmap lastPicture;
};

}  // namespace sonotime
