/*
 * Clears the surface's clip box and writes a fixed block of hint lines centred in the given
 * rectangle, then puts back the font, text colour and background mode it found.
 */
#include "DrawFirstSight.h"

#include <array>
#include <string_view>

namespace sonotime {
namespace {

constexpr std::array<std::string_view, 3> Lines = {
    "To measure, choose Start in the Measuremet menu or click Start on the toolbar.",
    "Without a light gate, open a recording with File > Open, or start the program with "
    "--source demo (a simulated gate).",
    "Help > Sonotime Help (F1) shows how to connect a gate and set up a measurement.",
};

constexpr std::int32_t FontHeight = 17;        // pixels: the size of the menus' text
constexpr Color TextColour = Rgb(80, 80, 80);  // dark grey: a note, not a result
constexpr std::int32_t LineSpacingPercent = 160;

}  // namespace

void DrawFirstSight(DrawingSurface& surface, const Rect& rect) {
    surface.FillSolidRect(surface.GetClipBox(), surface.GetBkColor());
    const Font previous = surface.SelectFont(Font{FontHeight, 0, FontWeightNormal, "Swiss"});
    const Color previousColour = surface.SetTextColor(TextColour);
    const BackgroundMode previousMode = surface.SetBkMode(BackgroundMode::Transparent);

    // The row height follows the measured font, multiplied before dividing so that little is lost
    // to integer rounding: a text 20 high gives 20 * 160 / 100 = 32.
    const std::int32_t step = surface.GetTextExtent("Mg").cy * LineSpacingPercent / 100;
    const auto count = static_cast<std::int32_t>(Lines.size());
    // Three rows of 32 take 96, so in a rectangle 400 high they start 152 below its top; in one
    // lower than the block they start above it.
    std::int32_t top = rect.top + (rect.Height() - count * step) / 2;
    for (const std::string_view line : Lines) {
        surface.DrawText(line, Rect{rect.left, top, rect.right, top + step},
                         TextCenter | TextVCenter | TextSingleLine);
        top += step;
    }

    surface.SetBkMode(previousMode);
    surface.SetTextColor(previousColour);
    surface.SelectFont(previous);
}

}  // namespace sonotime
