#include "DrawMeter.h"

#include <algorithm>

#include "NumberText.h"

namespace sonotime {

void DrawMeter(DrawingSurface& surface, const Rect& rect, EdgeForm edge, double mean) {
    const std::string text = FormatFixed(mean, 7, 4);
    // The digits of Arial are about half as wide as the font is high: two heights per character
    // of width let the text span the rectangle. Short texts are sized as six characters.
    const int length = std::max(static_cast<int>(text.size()), 6);
    std::int32_t height = (2 * rect.Width()) / length;
    if (rect.Height() < height) {
        height = rect.Height() - 4;
    }
    const Font previous = surface.SelectFont(Font{height, 0, 0, "Arial"});
    surface.SetTextColor(0);
    surface.DrawText(text, rect, TextCenter | TextVCenter | TextSingleLine);
    // The frame goes over any part of the text that reaches the border.
    surface.DrawEdge(rect, edge);
    surface.SelectFont(previous);
}

}  // namespace sonotime
