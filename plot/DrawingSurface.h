#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Geometry.h"

namespace sonotime {

// Pen style codes: 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot.
enum PenStyle : std::int32_t {
    PenSolid = 0,
    PenDash = 1,
    PenDot = 2,
    PenDashDot = 3,
    PenDashDotDot = 4,
};

struct Pen {
    std::int32_t style = PenSolid;
    std::int32_t width = 1;  // device units
    Color color = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    Color color = White;
    friend bool operator==(const Brush&, const Brush&) = default;
};

constexpr std::int32_t FontWeightNormal = 400;
constexpr std::int32_t FontWeightBold = 700;

// A font is asked for by its cell height (ascent plus descent, device units), its escapement
// (direction of the text in tenths of a degree, counter-clockwise; 900 reads upwards), its weight
// and its face name. "Swiss" asks for any proportional sans-serif face.
struct Font {
    std::int32_t height = 16;
    std::int32_t escapement = 0;
    std::int32_t weight = FontWeightNormal;
    std::string face = "Swiss";
    friend bool operator==(const Font&, const Font&) = default;
};

// Flags of DrawText. Vertical centring works only on a single line.
enum TextFormat : std::uint32_t {
    TextLeft = 0x0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextVCenter = 0x4,
    TextSingleLine = 0x20,
};

enum class BackgroundMode { Opaque, Transparent };

// The sunken edge: two one-unit rings inside a rectangle, or one flat line a side (printers).
enum class EdgeForm { Sunken, Flat };

// The one drawing interface of the program: the plot and the displays draw only through it, on
// screen, on paper and into files, and tests replace it with a recording surface.
//
// Texts are UTF-8. Objects are values: selecting a pen, brush or font returns the one it replaces,
// so that the caller can select it back; nothing needs releasing.
class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    virtual Pen SelectPen(const Pen& pen) = 0;
    virtual Brush SelectBrush(const Brush& brush) = 0;
    virtual Font SelectFont(const Font& font) = 0;

    virtual Color SetBkColor(Color color) = 0;
    virtual Color GetBkColor() const = 0;
    virtual Color SetTextColor(Color color) = 0;
    // Transparent: text and the gaps of styled lines get no backing in the background colour.
    virtual BackgroundMode SetBkMode(BackgroundMode mode) = 0;

    // Sets the current position.
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line with the current pen from the current position to (x, y), the end point itself not
    // drawn; (x, y) becomes the current position.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // n - 1 lines through n points; the current position is left as it is.
    virtual void Polyline(std::span<const Point> points) = 0;

    // Outlined with the pen and filled with the brush, covering left .. right - 1 and
    // top .. bottom - 1.
    virtual void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom) = 0;
    virtual void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) = 0;
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void FillSolidRect(const Rect& rect, Color color) = 0;

    // Writes text with the top left of its first cell at (x, y); a rotated font runs along its
    // rotation from there.
    virtual void TextOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
    // One line of text placed in a rectangle by the TextFormat flags.
    virtual void DrawText(std::string_view text, const Rect& rect, std::uint32_t format) = 0;
    // Width and height of the text in the selected font, as if it were not rotated.
    virtual Size GetTextExtent(std::string_view text) = 0;

    virtual void DrawEdge(const Rect& rect, EdgeForm form) = 0;

    // Bounds of the area that drawing can reach.
    virtual Rect GetClipBox() const = 0;
    // Clips all further drawing to the rectangle (right and bottom excluded).
    virtual void SelectClipRect(const Rect& rect) = 0;

    // True on a printer and in print preview.
    virtual bool IsPrinting() const = 0;
    // Device units to the inch: a screen's about 96, a printer's hundreds.
    virtual double DotsPerInch() const = 0;
};

}  // namespace sonotime
