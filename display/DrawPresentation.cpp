#include "DrawPresentation.h"

#include <algorithm>

namespace sonotime {
namespace {

constexpr Color Ink = Black;
constexpr Color QuantityInk = Rgb(0, 40, 110);  // a dark blue that reads as black at a distance
constexpr Color RunInk = Rgb(60, 60, 60);
// The value's text may take this share of the width.
constexpr double ValueWidthShare = 0.94;
// Values longer than this are shown in milli-units where that makes them shorter: at 4:3 a
// longer value's digits would not reach a fifth of the screen's height.
constexpr std::size_t LongestValue = 8;

void DrawLine(DrawingSurface& surface, const std::string& text, const Rect& area,
              std::int32_t fontHeight, Color color, std::int32_t weight = FontWeightNormal) {
    surface.SelectFont(Font{fontHeight, 0, weight, "Arial"});
    surface.SetTextColor(color);
    surface.DrawText(text, area, TextCenter | TextVCenter | TextSingleLine);
}

// The largest cell height, up to `tallest`, at which `text` takes no more than `width`.
std::int32_t FittingHeight(DrawingSurface& surface, const std::string& text, std::int32_t width,
                           std::int32_t tallest) {
    std::int32_t height = tallest;
    for (int attempt = 0; attempt < 4 && height > 1; ++attempt) {
        surface.SelectFont(Font{height, 0, FontWeightBold, "Arial"});
        const std::int32_t textWidth = surface.GetTextExtent(text).cx;
        if (textWidth <= width) {
            break;
        }
        // Widths grow with the height; one step lands close, the next ones make sure.
        height = std::max<std::int32_t>(
            1, static_cast<std::int32_t>(static_cast<double>(height) * width / textWidth));
    }
    return height;
}

}  // namespace

void DrawPresentation(DrawingSurface& surface, const Rect& rect, const Readout& shown,
                      const std::string& runName) {
    // Leading zeros would only make the digits smaller.
    const Readout readout = shown.value.size() > LongestValue ? InMilliUnits(shown) : shown;
    const Font previous = surface.SelectFont(Font{});
    surface.SetBkMode(BackgroundMode::Transparent);
    surface.FillSolidRect(rect, PresentationBackground);

    const std::int32_t width = rect.Width();
    const std::int32_t height = rect.Height();
    const std::int32_t lineHeight = height / 9;

    const Rect quantityArea{rect.left, rect.top + height / 24, rect.right,
                            rect.top + height / 24 + lineHeight};
    DrawLine(surface, readout.quantity, quantityArea, lineHeight, QuantityInk, FontWeightBold);

    const std::string value = readout.value.empty() ? "\xE2\x80\x94" : readout.value;
    const std::int32_t valueHeight = FittingHeight(
        surface, value, static_cast<std::int32_t>(width * ValueWidthShare), height / 2);
    const std::int32_t valueTop = quantityArea.bottom + (height / 2 - valueHeight) / 2;
    const Rect valueArea{rect.left, valueTop, rect.right, valueTop + valueHeight};
    DrawLine(surface, value, valueArea, valueHeight, Ink, FontWeightBold);

    std::string below = readout.uncertainty.empty() ? "" : "\xC2\xB1 " + readout.uncertainty + " ";
    below += readout.unit;
    if (readout.value.empty()) {
        below = "no value yet (" + readout.unit + ")";
    } else if (readout.count > 1) {
        below += "   (N = " + std::to_string(readout.count) + ")";
    }
    const Rect belowArea{rect.left, valueArea.bottom, rect.right,
                         valueArea.bottom + lineHeight * 3 / 2};
    DrawLine(surface, below, belowArea, lineHeight, Ink);

    const Rect runArea{rect.left, rect.bottom - lineHeight * 3 / 4 - height / 24, rect.right,
                       rect.bottom - height / 24};
    DrawLine(surface, runName, runArea, lineHeight * 3 / 5, RunInk);
    surface.SelectFont(previous);
}

}  // namespace sonotime
