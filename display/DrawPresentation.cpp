#include "DrawPresentation.h"

#include <algorithm>

namespace sonotime {
namespace {

constexpr Color Ink = Black;
constexpr Color QuantityInk = Rgb(0, 40, 110);  // a dark blue that reads as black at a distance
constexpr Color RunInk = Rgb(60, 60, 60);
constexpr Color RuleInk = Rgb(160, 160, 160);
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

// One readout's quantity, value and the line below it in `area`: the value's cell up to
// `valueShare` of the area's height, the lines in `lineHeight`.
void DrawReadout(DrawingSurface& surface, const Rect& area, const Readout& shown,
                 std::int32_t lineHeight, double valueShare) {
    // Leading zeros would only make the digits smaller.
    const Readout readout = shown.value.size() > LongestValue ? InMilliUnits(shown) : shown;
    const std::int32_t height = area.Height();
    const Rect quantityArea{area.left, area.top + height / 24, area.right,
                            area.top + height / 24 + lineHeight};
    DrawLine(surface, readout.quantity, quantityArea, lineHeight, QuantityInk, FontWeightBold);

    const std::int32_t valueRoom = static_cast<std::int32_t>(height * valueShare);
    const std::string value = readout.value.empty() ? "\xE2\x80\x94" : readout.value;
    const std::int32_t valueHeight = FittingHeight(
        surface, value, static_cast<std::int32_t>(area.Width() * ValueWidthShare), valueRoom);
    const std::int32_t valueTop = quantityArea.bottom + (valueRoom - valueHeight) / 2;
    const Rect valueArea{area.left, valueTop, area.right, valueTop + valueHeight};
    DrawLine(surface, value, valueArea, valueHeight, Ink, FontWeightBold);

    std::string below = readout.uncertainty.empty() ? "" : "\xC2\xB1 " + readout.uncertainty + " ";
    below += readout.unit;
    if (readout.value.empty()) {
        below = "no value yet (" + readout.unit + ")";
    } else if (readout.count > 1) {
        below += "   (N = " + std::to_string(readout.count) + ")";
    }
    const Rect belowArea{area.left, valueArea.bottom, area.right,
                         valueArea.bottom + lineHeight * 3 / 2};
    DrawLine(surface, below, belowArea, lineHeight, Ink);
}

}  // namespace

void DrawPresentation(DrawingSurface& surface, const Rect& rect, const Readout& readout,
                      const std::string& runName) {
    DrawPresentation(surface, rect, std::span(&readout, 1), runName);
}

void DrawPresentation(DrawingSurface& surface, const Rect& rect, std::span<const Readout> readouts,
                      const std::string& runName) {
    const Font previous = surface.SelectFont(Font{});
    surface.SetBkMode(BackgroundMode::Transparent);
    surface.FillSolidRect(rect, PresentationBackground);

    const std::int32_t height = rect.Height();
    const std::int32_t lineHeight = height / 9;
    const Rect runArea{rect.left, rect.bottom - lineHeight * 3 / 4 - height / 24, rect.right,
                       rect.bottom - height / 24};
    if (readouts.size() == 1) {
        DrawReadout(surface, rect, readouts.front(), lineHeight, 0.5);
    } else if (!readouts.empty()) {
        // One band a readout (a gate each) above the run's line, a rule between them; the
        // digits take more of a band than of the whole screen so that they stay large.
        const auto count = static_cast<std::int32_t>(readouts.size());
        const std::int32_t bandHeight = (runArea.top - rect.top) / count;
        for (std::int32_t k = 0; k < count; ++k) {
            const Rect band{rect.left, rect.top + k * bandHeight, rect.right,
                            rect.top + (k + 1) * bandHeight};
            DrawReadout(surface, band, readouts[static_cast<std::size_t>(k)], lineHeight * 2 / 3,
                        0.6);
            if (k > 0) {
                surface.FillSolidRect(
                    Rect{rect.left + rect.Width() / 20, band.top, rect.right - rect.Width() / 20,
                         band.top + std::max(1, height / 300)},
                    RuleInk);
            }
        }
    }
    DrawLine(surface, runName, runArea, lineHeight * 3 / 5, RunInk);
    surface.SelectFont(previous);
}

}  // namespace sonotime
