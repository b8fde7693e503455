#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DrawRunsPlot.h"
#include "DrawingSurface.h"
#include "ExperimentResults.h"

namespace sonotime {

// A table of the printed report: a title, then its rows as tab-separated text (the first row
// names the columns), as the export's table writer gives them.
struct ReportTable {
    std::string title;
    std::string tabSeparated;
};

// The lines of tab-separated text and their cells; a cell of one space (an empty cell of the
// tab-separated forms) is empty.
std::vector<std::vector<std::string>> TabSeparatedCells(const std::string& text);

// What the report prints after the display's page: a heading, the lines of its header ("name:
// value", the run, its start, its length, the experiment and every setting), then every row of
// each table, the results plot of the run's experiment on a page of its own, and last the graph
// of results over runs on a page of its own.
struct ReportContent {
    std::string heading;
    std::vector<std::string> headerLines;
    std::vector<ReportTable> tables;
    // The results whose plot the last page shows, under `resultsPlotTitle`; none for an
    // experiment without points to plot.
    std::optional<ExperimentResults> resultsPlot;
    std::string resultsPlotTitle;
    // The document's results over runs, whose graph follows on a page of its own; none for a
    // document that varies no quantity.
    std::optional<RunsGraph> runsGraph;
};

// The report's pages after the display: laid out once for a page's drawing rectangle in the
// surface's font measures, then drawn page by page. A table longer than a page goes on over as
// many pages as it needs, its column names repeated at the top of each; a table wider than the
// page is set in a font small enough for it to fit. The results plot, when there is one, takes
// the last page.
class ReportPages {
  public:
    ReportPages(DrawingSurface& surface, const Rect& page, const ReportContent& content);

    int Count() const { return static_cast<int>(pages.size()) + (runsGraph ? 1 : 0); }
    // Draws page `index` (0 is the first page after the display).
    void Draw(DrawingSurface& surface, int index) const;

  private:
    enum class Kind { Heading, Header, Title, ColumnNames, Row };
    struct Line {
        Kind kind;
        int table;  // the table of a title, column-names or row line
        std::vector<std::string> cells;
    };
    struct Column {
        std::int32_t left = 0;
        std::int32_t width = 0;
    };

    // The font of a line of `kind`; the column names and rows of `table` in the table's own.
    Font FontOf(Kind kind, int table = -1) const;
    void DrawLine(DrawingSurface& surface, const Line& line, std::int32_t top) const;
    void DrawResultsPlotBelow(DrawingSurface& surface, std::int32_t top) const;

    Rect page;
    std::int32_t lineHeight = 1;
    std::int32_t fontHeight = 1;
    std::vector<std::vector<Column>> columns;  // per table
    std::vector<std::int32_t> tableFontHeights;
    std::vector<std::vector<Line>> pages;
    std::optional<ExperimentResults> resultsPlot;  // drawn on the last page
    std::optional<RunsGraph> runsGraph;
};

}  // namespace sonotime
