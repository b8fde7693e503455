/*
 * Draws the paired passages of two gates as a table at the bottom of the display and returns the
 * area left above it for the chart. ChooseColumns turns the view's switches into an ordered list
 * of columns, which then drives the layout, the title row and the value rows. CellText makes the
 * text for one pair and one column. The layout goes from the column count to the font, and from
 * the measured font to the cell width, row height and number of rows, so these steps depend on
 * their order.
 */
#include "DrawGatesTable.h"

#include <algorithm>
#include <optional>
#include <string>

#include "GateColors.h"
#include "MarkedRow.h"
#include "NumberText.h"

namespace sonotime {
namespace {

constexpr std::int32_t GapToChart = 3;
// The table takes this share of the display's height, whatever the number of its rows, so that
// the chart above it keeps its place while rows come in.
constexpr std::int32_t HeightPercent = 40;
// The widest cell text the table expects (a time of hours with four decimals), which sets the
// width every cell needs.
constexpr const char* ProbeText = "9999.9999";
constexpr std::int32_t SmallestFontHeight = 8;
constexpr const char* IncompleteNote =
    "Passages after the last row are not paired: more came in than the run can keep.";

enum class Value { TimeA, TimeB, TimeAB, SpeedA, SpeedB, SpeedAB, Acceleration, Direction };

struct Column {
    const char* title;
    Color titleColor;
    Value value;
};

// Gives no value both for a quantity the pair lacks and for Direction, which has no number.
std::optional<double> ValueOf(const GatePairing::Row& row, Value value) {
    switch (value) {
        case Value::TimeA:
            return row.timeA;
        case Value::TimeB:
            return row.timeB;
        case Value::TimeAB:
            return row.timeAB;
        case Value::SpeedA:
            return row.speedA;
        case Value::SpeedB:
            return row.speedB;
        case Value::SpeedAB:
            return row.speedAB;
        case Value::Acceleration:
            return row.acceleration;
        case Value::Direction:
            break;
    }
    return std::nullopt;
}

// An empty text stands for a missing value. Direction has to be handled before ValueOf, which
// would report it as missing; times get four decimals, speeds and the acceleration three.
std::string CellText(const GatePairing::Row& row, Value value) {
    if (value == Value::Direction) {
        if (!row.direction) {
            return "";
        }
        // The literals are split because a hex escape takes in every hex digit that follows: an A
        // or B written directly after \x92 would become part of the escape.
        return *row.direction == GatePairing::Direction::AToB ? "A\xE2\x86\x92"
                                                                "B"
                                                              : "B\xE2\x86\x92"
                                                                "A";
    }
    const std::optional<double> number = ValueOf(row, value);
    if (!number) {
        return "";
    }
    const bool time = value == Value::TimeA || value == Value::TimeB || value == Value::TimeAB;
    return FormatFixed(*number, 0, time ? 4 : 3);
}

// The columns the view shows, in the table's order; returns their number.
int ChooseColumns(const ViewState& view, Column (&columns)[8]) {
    constexpr Color Black = Rgb(0, 0, 0);
    // With every switch on, the columns come to 2 + 1 + 4 + 1 = 8, exactly the array's size.
    // Another column needs a larger array here and in DrawGatesTable.
    int count = 0;
    if (view.showTimeInstants) {
        columns[count++] = {"tA[s]", GateColors::SignalA, Value::TimeA};
        columns[count++] = {"tB[s]", GateColors::SignalB, Value::TimeB};
    }
    if (view.showTimeDifferences) {
        columns[count++] = {"tAB[s]", Black, Value::TimeAB};
    }
    if (view.showObjectSpeed) {
        columns[count++] = {"vA[m/s]", GateColors::SignalA, Value::SpeedA};
        columns[count++] = {"vB[m/s]", GateColors::SignalB, Value::SpeedB};
        columns[count++] = {"vAB[m/s]", Black, Value::SpeedAB};
        columns[count++] = {"a[m/s\xC2\xB2]", Black, Value::Acceleration};
    }
    // The direction only accompanies other columns, so a count of 0 means that there is no table
    // to draw.
    if (count > 0) {
        columns[count++] = {"dir.", Black, Value::Direction};
    }
    return count;
}

}  // namespace

// Without columns the chart gets the whole of `rect`. `shown` is written only when the table is
// really drawn; on the two early returns it keeps what the caller had in it.
Rect DrawGatesTable(DrawingSurface& surface, const Rect& rect, EdgeForm edge, const ViewState& view,
                    const GatePairing& pairing, bool complete, TableRows* shown) {
    Column columns[8];
    const int columnCount = ChooseColumns(view, columns);
    if (columnCount == 0) {
        return rect;
    }
    // A height of 500 gives a table of 200, and the chart then ends 3 units above the table's top.
    const std::int32_t tableHeight = rect.Height() * HeightPercent / 100;
    const Rect table{rect.left, rect.bottom - tableHeight, rect.right, rect.bottom};
    const Rect chartSide{rect.left, rect.top, rect.right, table.top - GapToChart};
    // A repaint of the chart alone, between two passages, leaves the table as it is.
    if (!surface.GetClipBox().Meets(table)) {
        return chartSide;
    }

    // Cells no wider than one and a half probes, the font as large as the cells allow but small
    // enough for a title row and about six rows of values.
    const std::int32_t probeWidthAtTwenty = [&] {
        // Measures at a reference height of 20 and puts the caller's font back, so that `previous`
        // further down holds that font and not this one. The minimum of 1 keeps the division below
        // from dividing by zero.
        const Font previous = surface.SelectFont(Font{20, 0, 0, "Arial"});
        const std::int32_t width = std::max(surface.GetTextExtent(ProbeText).cx, 1);
        surface.SelectFont(previous);
        return width;
    }();
    const std::int32_t widestCell = rect.Width() / columnCount;
    // Scales the reference in proportion: with 800 units for 8 columns a cell can be 100 wide, and
    // a probe 80 wide at height 20 gives 25. A table 200 high then limits the font to 200 / 9 =
    // 22.
    const std::int32_t fittingHeight = 20 * widestCell / probeWidthAtTwenty;
    const std::int32_t fontHeight =
        std::max(std::min(fittingHeight, tableHeight / 9), SmallestFontHeight);
    const Font previous = surface.SelectFont(Font{fontHeight, 0, 0, "Arial"});
    const Size probe = surface.GetTextExtent(ProbeText);
    // The limit of widestCell keeps all columns together within `rect`, so x0 can't fall left of
    // it.
    const std::int32_t cellWidth = std::min(widestCell, probe.cx * 3 / 2);
    const std::int32_t rowHeight = std::max(probe.cy * 6 / 5, 1);
    // One row is taken off for the titles. A text height of 22 gives rows of 26, of which 7 fit in
    // 200, leaving 6 for values.
    const int fittingRows = std::max(tableHeight / rowHeight - 1, 1);
    // The note of an incomplete table takes the place of the last row.
    const int rows = complete ? fittingRows : std::max(fittingRows - 1, 0);
    const std::int32_t x0 = rect.right - columnCount * cellWidth;
    const std::int32_t padding = std::max(cellWidth / 20, 1);

    surface.DrawEdge(Rect{x0, table.top, rect.right, table.bottom}, edge);
    for (int c = 0; c < columnCount; ++c) {
        const Rect cell{x0 + c * cellWidth, table.top, x0 + (c + 1) * cellWidth,
                        table.top + rowHeight};
        surface.SetTextColor(columns[c].titleColor);
        surface.DrawText(columns[c].title, cell, TextCenter | TextVCenter | TextSingleLine);
        surface.DrawEdge(cell, edge);
    }
    surface.SetTextColor(0);

    TableRows window =
        TableRows::Shown(static_cast<int>(pairing.rows.size()), rows, view.tableFirstRow);
    window.left = x0;
    window.right = rect.right;
    // The top is that of the first value row, below the titles.
    window.top = table.top + rowHeight;
    window.rowHeight = rowHeight;
    if (shown != nullptr) {
        *shown = window;
    }
    const int first = window.first;
    for (int i = first; i < first + window.count; ++i) {
        const std::int32_t top = table.top + (i - first + 1) * rowHeight;
        const Rect row{x0, top, rect.right, top + rowHeight};
        // The index counts pairs here, so the chosen row and the left-out rows are taken as rows
        // of the pairing, not as single crossings.
        const MarkedRow marked(surface, row, i == view.chosenRow, view.LeftOut(i));
        for (int c = 0; c < columnCount; ++c) {
            const Rect cell{x0 + c * cellWidth, top, x0 + (c + 1) * cellWidth, top + rowHeight};
            const std::string text = CellText(pairing.rows[i], columns[c].value);
            if (columns[c].value == Value::Direction) {
                surface.DrawText(text, cell, TextCenter | TextVCenter | TextSingleLine);
            } else if (!text.empty()) {
                // The padding keeps the last digit off the cell's edge.
                surface.DrawText(text, Rect{cell.left, cell.top, cell.right - padding, cell.bottom},
                                 TextRight | TextVCenter | TextSingleLine);
            }
            surface.DrawEdge(cell, edge);
        }
    }
    if (!complete) {
        // The titles take slot 0 and the values slots 1 to `rows`. With 6 fitting rows, 5 hold
        // values and the note stands in slot 6.
        const std::int32_t top = table.top + (rows + 1) * rowHeight;
        surface.DrawText(IncompleteNote,
                         Rect{x0 + padding, top, rect.right - padding, top + rowHeight},
                         TextLeft | TextVCenter | TextSingleLine);
    }
    // The early returns come before any font is selected, so only this exit has to restore it.
    surface.SelectFont(previous);
    return chartSide;
}

}  // namespace sonotime
