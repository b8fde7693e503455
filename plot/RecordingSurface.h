#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DrawingSurface.h"

namespace sonotime {

// A drawing surface that draws nothing: it writes every call with its arguments to a log, one
// line a call ("LineTo(10,20)"), and answers text extents from fixed metrics (every character
// is charWidth wide and every text charHeight high, whatever the font), so that layout and
// geometry can be checked exactly. With textWidthFollowsFont set, a character is instead
// charWidth * font height / charHeight wide, so that a smaller font gives narrower text.
class RecordingSurface : public DrawingSurface {
  public:
    explicit RecordingSurface(Rect bounds = {0, 0, 1000, 1000});

    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    Font SelectFont(const Font& font) override;
    Color SetBkColor(Color color) override;
    Color GetBkColor() const override;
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
    double DotsPerInch() const override { return dotsPerInch; }

    // The log, in call order.
    const std::vector<std::string>& Calls() const { return calls; }
    // The logged calls whose line starts with prefix, e.g. "TextOut".
    std::vector<std::string> CallsStartingWith(std::string_view prefix) const;
    void ClearCalls() { calls.clear(); }

    const Pen& CurrentPen() const { return pen; }
    const Brush& CurrentBrush() const { return brush; }
    const Font& CurrentFont() const { return font; }
    Point CurrentPosition() const { return position; }
    BackgroundMode CurrentBkMode() const { return bkMode; }
    Color CurrentTextColor() const { return textColor; }

    std::int32_t charWidth = 8;
    std::int32_t charHeight = 16;
    bool textWidthFollowsFont = false;
    bool printing = false;
    double dotsPerInch = 96.0;

  private:
    void Log(std::string line) const { calls.push_back(std::move(line)); }

    mutable std::vector<std::string> calls;  // queries are logged too
    Rect clipBox;
    Pen pen;
    Brush brush;
    Font font;
    Color bkColor = White;
    Color textColor = 0;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    Point position;
};

}  // namespace sonotime
