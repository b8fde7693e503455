/*
 * Lays out the report as pages of lines, then draws them on request. The constructor splits the
 * tables into cells, measures them in the surface's fonts, fixes a font height and column
 * positions for each table, and deals the lines out to pages. Draw only looks these up, so it
 * needs a surface with the same measures as the one used for the layout. The results plot shares
 * the last entry of `pages` with its title, while the graph over runs has no entry and is drawn at
 * the index just past them.
 */
#include "ReportPages.h"

#include <algorithm>
#include <numeric>

#include "DrawResultsPlot.h"

namespace sonotime {
namespace {

// About sixty lines a page.
constexpr int LinesPerPage = 60;
// The results plot is as high as three quarters of its width, or the rest of the page.
constexpr int PlotHeightPercentOfWidth = 75;

// The width each column of `rows` needs in the font selected, a padding of `padding` included.
std::vector<std::int32_t> ColumnWidths(DrawingSurface& surface,
                                       const std::vector<std::vector<std::string>>& rows,
                                       std::int32_t padding) {
    std::vector<std::int32_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length. The list grows to the longest one so far, new columns
        // starting at 0, and the max keeps a shorter row from cutting it.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], surface.GetTextExtent(row[c]).cx + padding);
        }
    }
    return widths;
}

std::int32_t Sum(const std::vector<std::int32_t>& widths) {
    return std::accumulate(widths.begin(), widths.end(), std::int32_t{0});
}

}  // namespace

// A line feed at the end starts no further row, so "a\tb\n" is one row of two cells. An empty line
// gives a row with one empty cell, and a tab at a line's end gives an empty last cell.
std::vector<std::vector<std::string>> TabSeparatedCells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::vector<std::string> cells;
        std::size_t cellStart = start;
        while (true) {
            // The search may find a tab of a later line, or nothing (npos, the largest value); the
            // min brings both back to this line's end, which also ends the loop.
            const std::size_t tab = std::min(text.find('\t', cellStart), end);
            std::string cell = text.substr(cellStart, tab - cellStart);
            cells.push_back(cell == " " ? std::string() : std::move(cell));
            if (tab >= end) {
                break;
            }
            cellStart = tab + 1;
        }
        rows.push_back(std::move(cells));
        start = end + 1;
    }
    return rows;
}

Font ReportPages::FontOf(Kind kind, int table) const {
    // A heading and a title keep the page's font height even when their table is set smaller;
    // `height` matters to column names and rows.
    const std::int32_t height =
        table >= 0 ? tableFontHeights[static_cast<std::size_t>(table)] : fontHeight;
    switch (kind) {
        case Kind::Heading:
            return Font{fontHeight * 3 / 2, 0, FontWeightBold, "Arial"};
        case Kind::Title:
            return Font{fontHeight, 0, FontWeightBold, "Arial"};
        case Kind::ColumnNames:
            return Font{height, 0, FontWeightBold, "Arial"};
        default:
            return Font{height, 0, FontWeightNormal, "Arial"};
    }
}

ReportPages::ReportPages(DrawingSurface& surface, const Rect& page, const ReportContent& content)
    : page(page), runsGraph(content.runsGraph) {
    // A page 6000 high gets lines of 100 and letters of 75. The lower limit of 1 also keeps the
    // division by the line height below from dividing by zero on a tiny page.
    lineHeight = std::max(page.Height() / LinesPerPage, 1);
    fontHeight = std::max(lineHeight * 3 / 4, 1);

    std::vector<Line> lines;
    lines.push_back({Kind::Heading, -1, {content.heading}});
    for (const std::string& header : content.headerLines) {
        lines.push_back({Kind::Header, -1, {header}});
    }
    const Font previous = surface.SelectFont(FontOf(Kind::Row));
    for (std::size_t t = 0; t < content.tables.size(); ++t) {
        const int table = static_cast<int>(t);
        lines.push_back({Kind::Title, table, {content.tables[t].title}});
        auto rows = TabSeparatedCells(content.tables[t].tabSeparated);
        // The column names measured in bold, as they are drawn; the padding follows the font.
        std::int32_t height = fontHeight;
        // Takes `height` by reference, so each call measures at its current value. It leaves its
        // bold font selected, which is why the font from before is put back after the last table.
        const auto measure = [&] {
            surface.SelectFont(Font{height, 0, FontWeightNormal, "Arial"});
            std::vector<std::int32_t> widths = ColumnWidths(surface, rows, height);
            surface.SelectFont(Font{height, 0, FontWeightBold, "Arial"});
            const std::vector<std::int32_t> names = ColumnWidths(
                surface, {rows.empty() ? std::vector<std::string>{} : rows[0]}, height);
            // The first row is among the rows measured above, so `names` is not longer than
            // `widths`. A table without rows gives no widths at all.
            for (std::size_t c = 0; c < names.size(); ++c) {
                widths[c] = std::max(widths[c], names[c]);
            }
            return widths;
        };
        std::vector<std::int32_t> widths = measure();
        // A table wider than the page is set smaller until it fits, rather than losing its last
        // columns past the page's edge.
        if (Sum(widths) > page.Width()) {
            // Scales in proportion first: 12000 wide on a page of 9000 takes a height of 100 to
            // 75. Text widths need not shrink exactly with the height, so the loop then goes down
            // step by step, ending at 1 even if the table is still too wide.
            height = std::max(height * page.Width() / std::max(Sum(widths), 1), 1);
            widths = measure();
            while (Sum(widths) > page.Width() && height > 1) {
                --height;
                widths = measure();
            }
        }
        // Pushed for each table, even one without rows, so that a line's table number indexes both
        // this list and `columns`.
        tableFontHeights.push_back(height);
        std::vector<Column> placed;
        std::int32_t left = page.left;
        for (const std::int32_t width : widths) {
            placed.push_back({left, width});
            left += width;
        }
        columns.push_back(std::move(placed));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Moves the cells out of `rows`, so this has to come after the last call of `measure`.
            lines.push_back({r == 0 ? Kind::ColumnNames : Kind::Row, table, std::move(rows[r])});
        }
    }
    surface.SelectFont(previous);

    // Pages: a table's title keeps its column names and a first row with it; a table that goes on
    // over a page names its columns again at the top.
    // The heading takes a line and a half.
    const int perPage = std::max(page.Height() / lineHeight - 1, 4);
    std::vector<Line> current;
    // Points into `lines`, which must not grow or be reordered during this loop. A title resets
    // it, so a new table does not get the names of the one before.
    const Line* names = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const bool full =
            static_cast<int>(current.size()) >= perPage ||
            (line.kind == Kind::Title && static_cast<int>(current.size()) + 3 > perPage);
        if (full) {
            pages.push_back(std::move(current));
            // A vector that was moved from has no guaranteed content; clearing it makes the new
            // page start empty.
            current.clear();
            if (line.kind == Kind::Row && names != nullptr) {
                current.push_back(*names);
            }
        }
        if (line.kind == Kind::ColumnNames) {
            names = &line;
        } else if (line.kind == Kind::Title) {
            names = nullptr;
            if (!current.empty()) {
                // An empty line before each table.
                current.push_back({Kind::Header, -1, {""}});
            }
        }
        current.push_back(line);
    }
    if (!current.empty()) {
        pages.push_back(std::move(current));
    }
    if (content.resultsPlot && !content.resultsPlot->plot.points.empty()) {
        resultsPlot = content.resultsPlot;
        // Has to be the last entry added, because Draw recognises the plot's page by its being the
        // last of `pages`.
        pages.push_back({{Kind::Heading, -1, {content.resultsPlotTitle}}});
    }
}

void ReportPages::DrawLine(DrawingSurface& surface, const Line& line, std::int32_t top) const {
    const Font previous = surface.SelectFont(FontOf(line.kind, line.table));
    const std::int32_t height = line.kind == Kind::Heading ? lineHeight * 3 / 2 : lineHeight;
    if (line.kind == Kind::ColumnNames || line.kind == Kind::Row) {
        const auto& widths = columns[static_cast<std::size_t>(line.table)];
        // Cells a short row lacks stay blank. The text is set to the right, so the padding in the
        // width separates it from the column on its left.
        for (std::size_t c = 0; c < line.cells.size() && c < widths.size(); ++c) {
            const Rect cell{widths[c].left, top, widths[c].left + widths[c].width, top + height};
            surface.DrawText(line.cells[c], cell, TextRight | TextVCenter | TextSingleLine);
        }
    } else {
        // Needs at least one cell; the lines of these kinds are all built with exactly one, the
        // blank line before a table included.
        surface.DrawText(line.cells.front(), Rect{page.left, top, page.right, top + height},
                         TextLeft | TextVCenter | TextSingleLine);
    }
    surface.SelectFont(previous);
}

void ReportPages::Draw(DrawingSurface& surface, int index) const {
    if (index < 0 || index >= Count()) {
        return;
    }
    surface.SetTextColor(0);
    surface.SetBkMode(BackgroundMode::Transparent);
    // Without a graph Count() equals the number of `pages`, and the check above has already
    // returned for this index, so `runsGraph` has a value here.
    if (index == static_cast<int>(pages.size())) {
        // The graph's page: its title, then the graph on the rest of the page.
        DrawLine(surface, {Kind::Title, -1, {"Results over runs"}}, page.top);
        DisplayStyle style;
        style.printing = true;
        style.edge = EdgeForm::Flat;
        Rect area = page;
        area.top += lineHeight * 2;
        if (!DrawRunsPlot(surface, area, style, *runsGraph)) {
            DrawLine(surface,
                     {Kind::Header,
                      -1,
                      {"No run has both a value of the varied quantity and a result."}},
                     area.top);
        }
        return;
    }
    std::int32_t top = page.top;
    for (const Line& line : pages[static_cast<std::size_t>(index)]) {
        DrawLine(surface, line, top);
        // Must match the height DrawLine uses. With lines of 100 on a page of 6000, a full first
        // page of 59 lines takes 150 + 58 * 100 = 5950 and still fits.
        top += line.kind == Kind::Heading ? lineHeight * 3 / 2 : lineHeight;
    }
    if (resultsPlot && index == static_cast<int>(pages.size()) - 1) {
        DrawResultsPlotBelow(surface, top + lineHeight / 2);
    }
}

void ReportPages::DrawResultsPlotBelow(DrawingSurface& surface, std::int32_t top) const {
    // A page 4000 wide gives a plot 3000 high, cut off at the page's lower edge if less is left.
    const std::int32_t bottom =
        std::min(page.bottom, top + page.Width() * PlotHeightPercentOfWidth / 100);
    DisplayStyle style;
    style.edge = EdgeForm::Flat;
    style.printing = true;
    // The label of the chief result in the page's lettering.
    const Font previous = surface.SelectFont(FontOf(Kind::Row));
    DrawResultsPlot(surface, Rect{page.left, top, page.right, bottom}, style, *resultsPlot);
    surface.SelectFont(previous);
}

}  // namespace sonotime
