#include "DrawCrossingTable.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace sonotime {
namespace {

constexpr std::int32_t GapToChart = 3;
constexpr std::int32_t SmallestFontHeight = 24;
// The widest cell text the table expects, which sets the size of every cell.
constexpr const char* ProbeText = "999X999";

struct Cell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    Rect Area() const { return {x, y, x + width, y + height}; }
};

// Draws the value right-aligned with the cell's edge; a value that is missing (not finite)
// leaves the cell blank and without an edge.
void DrawValueCell(DrawingSurface& surface, const Cell& cell, EdgeForm edge, double value,
                   int decimals) {
    if (!std::isfinite(value)) {
        return;
    }
    surface.DrawText(FormatFixed(value, 6, decimals), cell.Area(), TextRight);
    surface.DrawEdge(cell.Area(), edge);
}

}  // namespace

Rect DrawCrossingTable(DrawingSurface& surface, Rect rect, EdgeForm edge, const ViewState& view,
                       const CrossingSnapshot& tables) {
    const std::int32_t width = rect.Width();
    const std::int32_t height = rect.Height();
    const int columns =
        int(view.showTimeInstants) + int(view.showTimeDifferences) + int(view.showObjectSpeed);

    // Fewer columns leave room for larger digits.
    const std::int32_t fontHeight = std::max(((6 - columns) * width / 3) / 24, SmallestFontHeight);
    const Font previous = surface.SelectFont(Font{fontHeight, 0, 0, "Arial"});
    const Size probe = surface.GetTextExtent(ProbeText);
    const std::int32_t cellWidth = probe.cx;
    const std::int32_t textHeight = std::max(probe.cy, 1);

    const std::int32_t x0 = rect.right - columns * cellWidth;
    const std::int32_t rows = std::max(height / textHeight - 1, 1);
    const std::int32_t rowHeight = height / rows;

    const Rect chartSide{rect.left, rect.top, x0 - GapToChart, rect.bottom};
    // A repaint of the chart alone, between two crossings, leaves the table as it is (the
    // title row reaches one unit further left).
    if (!surface.GetClipBox().Meets(Rect{x0 - 1, rect.top, rect.right, rect.bottom})) {
        surface.SelectFont(previous);
        return chartSide;
    }

    surface.SetTextColor(0);
    surface.DrawEdge(Rect{x0, rect.top, x0 + columns * cellWidth, rect.bottom}, edge);

    // The title row sits one unit left of the data cells and overlaps the top of the first row.
    Cell cell{x0 - 1, rect.top + 3, cellWidth, rowHeight};
    const bool shown[] = {view.showTimeInstants, view.showTimeDifferences, view.showObjectSpeed};
    const char* const titles[] = {"t[s]", "dt[s]", "v[m/s]"};
    for (int column = 0; column < 3; ++column) {
        if (shown[column]) {
            surface.DrawText(titles[column], cell.Area(), TextCenter);
            surface.DrawEdge(cell.Area(), edge);
            cell.x += cellWidth;
        }
    }

    // The newest instants that fit, the newest at the bottom. The newest row has no interval
    // yet, and no speed while the object is still in the beam: those cells stay blank.
    const int first = std::max(0, tables.rows - rows + 1);
    for (int i = first; i < tables.rows; ++i) {
        cell.x = x0;
        cell.y = rect.top + (i - first + 1) * rowHeight;
        if (view.showTimeInstants) {
            DrawValueCell(surface, cell, edge, tables.entryTimes[i], 4);
            cell.x += cellWidth;
        }
        if (view.showTimeDifferences) {
            DrawValueCell(surface, cell, edge, tables.intervals[i], 4);
            cell.x += cellWidth;
        }
        if (view.showObjectSpeed) {
            DrawValueCell(surface, cell, edge, tables.speeds[i], 3);
        }
    }

    surface.SelectFont(previous);
    return chartSide;
}

}  // namespace sonotime
