#pragma once

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <optional>
#include <vector>

#include "ColumnSpans.h"
#include "DrawingSurface.h"
#include "QtDrawingTools.h"
#include "ShapeStamp.h"
#include "TextPictures.h"

namespace sonotime {

// Draws through a QPainter that is already active on a widget, a QImage, a QPrinter, a
// QSvgGenerator or a QPdfWriter, with QPainter's public calls alone. Lines and shapes are drawn
// without antialiasing, so that a device unit is a pixel and the end points, outlines and fills
// cover exactly the cells that the drawing code asks for; text is antialiased, which changes no
// geometry. The painter's clip, where it has one, bounds what the surface reports it can reach:
// a widget's paint sets it to the area being repainted.
class QtDrawingSurface : public DrawingSurface {
  public:
    // printing: true on paper and in print preview, where edges are drawn flat.
    explicit QtDrawingSurface(QPainter& painter, bool printing = false,
                              EdgeColors edgeColors = EdgeColors::Default());

    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    Font SelectFont(const Font& font) override;
    Color SetBkColor(Color color) override;
    Color GetBkColor() const override { return bkColor; }
    Color SetTextColor(Color color) override;
    BackgroundMode SetBkMode(BackgroundMode mode) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Polyline(std::span<const Point> points) override;
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom) override;
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                 std::int32_t bottom) override;
    void Polygon(std::span<const Point> points) override;
    void FillSolidRect(const Rect& rect, Color color) override;
    void TextOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    void DrawText(std::string_view text, const Rect& rect, std::uint32_t format) override;
    Size GetTextExtent(std::string_view text) override;
    void DrawEdge(const Rect& rect, EdgeForm form) override;
    Rect GetClipBox() const override;
    void SelectClipRect(const Rect& rect) override;
    bool IsPrinting() const override { return printing; }
    // The painter's device's: a printer's resolution, a PDF writer's, a screen's.
    double DotsPerInch() const override;

  private:
    const QFontMetrics& Metrics();
    Size TextExtent(const QString& text);
    // The pictures of texts in the selected font and text colour.
    TextPictures& Pictures();
    // The text with its cell's top left at `topLeft`, along the font's escapement, over its
    // background when the background mode is opaque, cut at `bounds` where there is one.
    void DrawTextCell(const QString& text, QPoint topLeft, const std::optional<QRect>& bounds);
    // The points as the buffer polygon, which keeps its room: hundreds of marks a paint.
    const QPolygon& ToQPolygon(std::span<const Point> points);
    // Fills `cells` with the pen's colour when they are too thin to have an inside.
    bool DrawThinShape(const QRect& cells);

    QPainter& painter;
    bool printing;
    EdgeColors edgeColors;
    Pen pen;
    Brush brush;
    Font font;
    QFont qfont;
    std::optional<QFontMetrics> metrics;
    TextPictures pictures;
    Color bkColor = 0xFFFFFF;
    Color textColor = 0;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    Point position;
    std::optional<QRect> area;  // the clip the painter brought along
    std::optional<QRect> clip;  // the clip in force
    // Room for the lines and rectangles of a long signal, kept between polylines.
    std::vector<CellLine> spans;
    std::vector<CellLine> otherLines;
    std::vector<Rect> spanRects;
    WideLineColumns wide;
    ColumnFiller columnFiller;
    ShapeStamp stamp;
    std::vector<QLineF> lines;
    QPolygon polygon;
};

}  // namespace sonotime
