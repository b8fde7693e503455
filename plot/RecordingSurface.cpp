/*
 * Turns drawing calls into lines of text and keeps just enough state to answer later ones. The
 * selecting and setting calls log first, then store the new value and hand back the old one, so a
 * caller restores the state by passing the result back, which is logged as a further call. The
 * helpers at the top fix how colors, numbers, points and texts are written, and whoever compares
 * whole log lines depends on that wording.
 */
#include "RecordingSurface.h"

#include <cstdio>

#include "Utf8.h"

namespace sonotime {
namespace {

// Pads to six upper-case digits, so 255 becomes "0x0000FF"; a larger value takes more digits, and
// the buffer has room for eight.
std::string Hex(Color color) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color));
    return text;
}

// The comma goes in front of every value but the first, which is known by the text still being
// empty: {10, 20} gives "10,20".
std::string Numbers(std::initializer_list<std::int32_t> values) {
    std::string text;
    for (std::int32_t value : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(value);
    }
    return text;
}

// Each point brings its own parentheses, as in "(1,2)(3,4)", so Polyline and Polygon add none;
// without points only the call's name is logged.
std::string Points(std::span<const Point> points) {
    std::string text;
    for (const Point& point : points) {
        text += '(' + Numbers({point.x, point.y}) + ')';
    }
    return text;
}

std::string Quoted(std::string_view text) {
    return '"' + std::string(text) + '"';
}

}  // namespace

RecordingSurface::RecordingSurface(Rect bounds) : clipBox(bounds) {}

Pen RecordingSurface::SelectPen(const Pen& newPen) {
    Log("SelectPen(" + Numbers({newPen.style, newPen.width}) + ',' + Hex(newPen.color) + ')');
    // The old pen must be copied before the assignment, or the caller would get the new one back.
    Pen previous = pen;
    pen = newPen;
    return previous;
}

Brush RecordingSurface::SelectBrush(const Brush& newBrush) {
    Log("SelectBrush(" + Hex(newBrush.color) + ')');
    Brush previous = brush;
    brush = newBrush;
    return previous;
}

Font RecordingSurface::SelectFont(const Font& newFont) {
    Log("SelectFont(" + Numbers({newFont.height, newFont.escapement, newFont.weight}) + ',' +
        newFont.face + ')');
    Font previous = font;
    font = newFont;
    return previous;
}

Color RecordingSurface::SetBkColor(Color color) {
    Log("SetBkColor(" + Hex(color) + ')');
    Color previous = bkColor;
    bkColor = color;
    return previous;
}

Color RecordingSurface::GetBkColor() const {
    Log("GetBkColor()");
    return bkColor;
}

Color RecordingSurface::SetTextColor(Color color) {
    Log("SetTextColor(" + Hex(color) + ')');
    Color previous = textColor;
    textColor = color;
    return previous;
}

BackgroundMode RecordingSurface::SetBkMode(BackgroundMode mode) {
    Log(mode == BackgroundMode::Transparent ? "SetBkMode(Transparent)" : "SetBkMode(Opaque)");
    BackgroundMode previous = bkMode;
    bkMode = mode;
    return previous;
}

void RecordingSurface::MoveTo(std::int32_t x, std::int32_t y) {
    Log("MoveTo(" + Numbers({x, y}) + ')');
    position = {x, y};
}

void RecordingSurface::LineTo(std::int32_t x, std::int32_t y) {
    Log("LineTo(" + Numbers({x, y}) + ')');
    position = {x, y};
}

// Unlike LineTo, this leaves the current position where it was.
void RecordingSurface::Polyline(std::span<const Point> points) {
    Log("Polyline" + Points(points));
}

void RecordingSurface::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
    Log("Rectangle(" + Numbers({left, top, right, bottom}) + ')');
}

void RecordingSurface::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    Log("Ellipse(" + Numbers({left, top, right, bottom}) + ')');
}

void RecordingSurface::Polygon(std::span<const Point> points) {
    Log("Polygon" + Points(points));
}

void RecordingSurface::FillSolidRect(const Rect& rect, Color color) {
    Log("FillSolidRect(" + Numbers({rect.left, rect.top, rect.right, rect.bottom}) + ',' +
        Hex(color) + ')');
}

void RecordingSurface::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    Log("TextOut(" + Numbers({x, y}) + ',' + Quoted(text) + ')');
}

// The format follows the rectangle as a fifth decimal number, cast because Numbers takes signed
// values.
void RecordingSurface::DrawText(std::string_view text, const Rect& rect, std::uint32_t format) {
    Log("DrawText(" + Quoted(text) + ',' +
        Numbers({rect.left, rect.top, rect.right, rect.bottom, static_cast<std::int32_t>(format)}) +
        ')');
}

Size RecordingSurface::GetTextExtent(std::string_view text) {
    Log("GetTextExtent(" + Quoted(text) + ')');
    // Multiplying before dividing keeps the fraction from being lost: with the default metrics a
    // font height of 12 gives 8 * 12 / 16 = 6, while 12 / 16 alone would be 0. charHeight must not
    // be zero in this mode.
    const std::int32_t width =
        textWidthFollowsFont ? charWidth * font.height / charHeight : charWidth;
    return {static_cast<std::int32_t>(CharacterCount(text)) * width, charHeight};
}

void RecordingSurface::DrawEdge(const Rect& rect, EdgeForm form) {
    Log("DrawEdge(" + Numbers({rect.left, rect.top, rect.right, rect.bottom}) +
        (form == EdgeForm::Flat ? ",Flat)" : ",Sunken)"));
}

Rect RecordingSurface::GetClipBox() const {
    Log("GetClipBox()");
    return clipBox;
}

void RecordingSurface::SelectClipRect(const Rect& rect) {
    Log("SelectClipRect(" + Numbers({rect.left, rect.top, rect.right, rect.bottom}) + ')');
    // Replaces the box outright, without intersecting it with the old one, so passing back an
    // earlier GetClipBox result restores it.
    clipBox = rect;
}

// Compares plain text, so "SetBk" finds both SetBkColor and SetBkMode, and an empty prefix finds
// every call. The lines are copied and outlast ClearCalls.
std::vector<std::string> RecordingSurface::CallsStartingWith(std::string_view prefix) const {
    std::vector<std::string> matching;
    for (const std::string& call : calls) {
        if (call.starts_with(prefix)) {
            matching.push_back(call);
        }
    }
    return matching;
}

}  // namespace sonotime
