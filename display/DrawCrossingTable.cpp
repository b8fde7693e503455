#include "DrawCrossingTable.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "MarkedRow.h"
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

constexpr int TimeDecimals = 4;
constexpr int SpeedDecimals = 3;

std::string CellText(double value, int decimals) {
    return FormatFixed(value, 6, decimals);
}

// Draws the value right-aligned with the cell's edge; a value that is missing (not finite)
// leaves the cell blank and without an edge.
void DrawValueCell(DrawingSurface& surface, const Cell& cell, EdgeForm edge, double value,
                   int decimals) {
    if (!std::isfinite(value)) {
        return;
    }
    surface.DrawText(CellText(value, decimals), cell.Area(), TextRight);
    surface.DrawEdge(cell.Area(), edge);
}

// The widest of the texts in rows [first, end) that have more characters than the width probe
// (a time of 100 s and more, a speed of 1000 m/s and more), or an empty text when there is none.
// Texts no longer than the probe fit their cell by the layout's own measure and are not measured,
// so that a table of ordinary values costs no extra measuring.
std::string WidestLongText(DrawingSurface& surface, const ViewState& view,
                           const CrossingSnapshot& tables, int first, int end,
                           std::int32_t& widestWidth) {
    const std::size_t probeLength = std::char_traits<char>::length(ProbeText);
    std::string widest;
    widestWidth = 0;
    auto consider = [&](double value, int decimals) {
        const std::string text = CellText(value, decimals);
        if (text.size() <= probeLength) {
            return;
        }
        const std::int32_t textWidth = surface.GetTextExtent(text).cx;
        if (textWidth > widestWidth) {
            widestWidth = textWidth;
            widest = text;
        }
    };
    for (int i = first; i < end; ++i) {
        if (view.showTimeInstants) {
            consider(tables.entryTimes[i], TimeDecimals);
        }
        if (view.showTimeDifferences) {
            consider(tables.intervals[i], TimeDecimals);
        }
        if (view.showObjectSpeed) {
            consider(tables.speeds[i], SpeedDecimals);
        }
    }
    return widest;
}

}  // namespace

Rect DrawCrossingTable(DrawingSurface& surface, Rect rect, EdgeForm edge, const ViewState& view,
                       const CrossingSnapshot& tables, TableRows* shown) {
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
    TableRows window = TableRows::Shown(tables.rows, rows - 1, view.tableFirstRow);
    window.left = x0;
    window.right = x0 + columns * cellWidth;
    window.top = rect.top + rowHeight;
    window.rowHeight = columns > 0 ? rowHeight : 0;
    const int first = window.first;
    const int end = window.first + window.count;
    if (shown != nullptr) {
        *shown = window;
    }
    // A repaint of the chart alone, between two crossings, leaves the table as it is (the
    // title row reaches one unit further left).
    if (!surface.GetClipBox().Meets(Rect{x0 - 1, rect.top, rect.right, rect.bottom})) {
        surface.SelectFont(previous);
        return chartSide;
    }

    // A value wider than its cell would lose its leading digits and read as another number, so
    // the whole table is then drawn in a font small enough for the widest value; the cells keep
    // the layout of the normal font.
    std::int32_t widestWidth = 0;
    const std::string widest = WidestLongText(surface, view, tables, first, end, widestWidth);
    for (std::int32_t height = fontHeight - 1; widestWidth > cellWidth && height > 0; --height) {
        surface.SelectFont(Font{height, 0, 0, "Arial"});
        widestWidth = surface.GetTextExtent(widest).cx;
    }

    surface.SetTextColor(0);
    surface.DrawEdge(Rect{x0, rect.top, x0 + columns * cellWidth, rect.bottom}, edge);

    // The title row sits one unit left of the data cells and overlaps the top of the first row.
    Cell cell{x0 - 1, rect.top + 3, cellWidth, rowHeight};
    const bool columnShown[] = {view.showTimeInstants, view.showTimeDifferences,
                                view.showObjectSpeed};
    const char* const titles[] = {"t[s]", "dt[s]", "v[m/s]"};
    for (int column = 0; column < 3; ++column) {
        if (columnShown[column]) {
            surface.DrawText(titles[column], cell.Area(), TextCenter);
            surface.DrawEdge(cell.Area(), edge);
            cell.x += cellWidth;
        }
    }

    // The instants that fit, the newest at the bottom. The newest row has no interval yet, and
    // no speed while the object is still in the beam: those cells stay blank.
    for (int i = first; i < end; ++i) {
        cell.x = x0;
        cell.y = rect.top + (i - first + 1) * rowHeight;
        const Rect row{x0, cell.y, window.right, cell.y + rowHeight};
        const MarkedRow marked(surface, row, i == view.chosenRow, view.LeftOut(i));
        if (view.showTimeInstants) {
            DrawValueCell(surface, cell, edge, tables.entryTimes[i], TimeDecimals);
            cell.x += cellWidth;
        }
        if (view.showTimeDifferences) {
            DrawValueCell(surface, cell, edge, tables.intervals[i], TimeDecimals);
            cell.x += cellWidth;
        }
        if (view.showObjectSpeed) {
            DrawValueCell(surface, cell, edge, tables.speeds[i], SpeedDecimals);
        }
    }

    surface.SelectFont(previous);
    return chartSide;
}

}  // namespace sonotime
