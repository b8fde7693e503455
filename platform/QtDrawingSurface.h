#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <optional>
#include <unordered_map>
#include <vector>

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

// Where cells written straight into a painter's image go: the image's pixels, the painter's
// offset in whole device pixels, and the clip in device pixels.
struct ImagePixelTarget {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int dx = 0;
    int dy = 0;
    QRect clip;
};

// Draws through a QPainter that is already active on a QImage, a QPrinter, a QSvgGenerator or a
// QPdfWriter. Lines and symbols are drawn without antialiasing, so that a device unit is a pixel
// and the end points, outlines and fills cover exactly the cells that the drawing code asks for;
// text is antialiased, which changes no geometry.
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

    // The Qt font that a font request resolves to on this surface's device.
    QFont ToQFont(const Font& font);

  private:
    // The device's pixels in the painter's own coordinates: a widget's painter reaches only the
    // region of its window being repainted, and a painter scaled for a high-density screen
    // reaches fewer units than its device has pixels.
    QRect DeviceReach() const;
    // The painter's image when the cells of solid lines and shapes can be written into it
    // directly, found once for each clip: asking the painter costs more than a short line. The
    // surface owns the painter's state while it draws.
    const std::optional<ImagePixelTarget>& DirectTarget();
    void ApplyPen();
    // The metrics of the selected font, made once per font: a paint asks for them at every
    // text it writes or measures.
    const QFontMetrics& Metrics();
    // The selected font and the device it measures on, as a key of caches that outlive a paint.
    const QString& FontKey();
    // The width of `text` in the selected font.
    int Advance(const QString& text);
    // Whether unrotated texts are copied from cached pictures: on images, not on paper or in
    // vector files, which keep their texts as text.
    bool TextFromPicture() const;
    // The width of `text` in the selected font and the font's height.
    Size TextExtent(const QString& text);
    // A text at `topLeft` from its cached picture, which lies at `offset` from there, over its
    // background when the background mode is opaque.
    void DrawTextPicture(const QString& text, QPoint topLeft, const QImage& picture, QPoint offset);
    void DrawTextCell(const QString& text, QPoint topLeft, double angleDegrees);
    // Fills `cells` (in the painter's coordinates) as the painter's fillRect does.
    void FillCells(const QRect& cells, const QColor& colour);
    // Fills the cells of a shape too thin to have an inside, as the outline would.
    bool DrawThinShape(const QRect& cells);

    // A small polygon as the painter outlines and fills it, as rows of cells relative to its
    // first corner, with the pen and brush it was drawn with.
    struct ShapeCells {
        struct Run {
            int y;
            int left;
            int right;
            QRgb colour;
        };
        QPolygon corners;  // relative to the first corner
        QPen pen;
        QBrush brush;
        std::vector<Run> runs;
        bool usable;  // false when the painter covered a cell only in part
    };
    static constexpr int MaxCopiedShape = 64;
    static constexpr std::size_t MaxCopiedShapes = 16;
    // The cells of `polygon` drawn with the painter's pen and brush, or none when they cannot be
    // copied. The answer holds until the thread's next call.
    const ShapeCells* CellsOf(const QPolygon& polygon);

    QPainter& painter;
    bool printing;
    EdgeColors edgeColors;
    Pen pen;
    Brush brush;
    Font font;
    QFont qfont;
    std::optional<QFontMetrics> metrics;
    QString fontKey;
    Color bkColor = 0xFFFFFF;
    Color textColor = 0;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    Point position;
    std::optional<Rect> clip;
    std::optional<QRect> clipOnDevice;  // the clip this surface set, in device pixels
    QList<QPoint> polylineBuffer;
    QPolygon polygonBuffer;
    std::vector<qsizetype> spanEnds;   // polyline points that end a line inside a filled span
    std::vector<qsizetype> longLines;  // polyline points that end a line the painter draws
    std::optional<ImagePixelTarget> pixelTarget;
    bool pixelTargetKnown = false;
    std::vector<int> columnTops;  // room for the columns of a long signal, empty between uses
    std::vector<int> columnBottoms;
};

QColor ToQColor(Color color);

}  // namespace sonotime
