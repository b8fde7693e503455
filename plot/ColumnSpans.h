#pragma once

#include <span>
#include <vector>

#include "Geometry.h"

namespace sonotime {

// A line of a one-unit pen: its first cell is drawn, its last one is not.
struct CellLine {
    Point from;
    Point to;
    friend bool operator==(const CellLine&, const CellLine&) = default;
};

// A one-unit polyline through `points` (its final point left undrawn) as far fewer lines where
// its points crowd the columns of pixels, as a long signal's do: dozens of points a column, and
// the lines between them cover just the cells from the column's lowest to its highest point.
// Each such column becomes one upright line over that span; the line that joins it to the next
// column splits its cells between the two columns' spans, the upper half to the column it
// leaves from when it rises, the lower half when it falls (where a line drawn by itself may
// split them one cell apart). A join to a column that is not the next one is kept as a line,
// and so are the final column's lines, since its last point is not drawn. `lines` is cleared
// first and keeps its room between calls.
void ColumnSpans(std::span<const Point> points, std::vector<CellLine>& lines);

// The same cells as `lines` with the upright lines of neighbouring columns gathered into
// rectangles: a screen fills a rectangle a row at a time, and a row of one cell costs about as
// much as a row of a hundred, so the spans that a run of columns shares become one rectangle
// across the run, and only what each column reaches beyond it stays a column of its own. A run
// goes on while the shared part keeps at least half its height. Lines that are not upright are
// left in `others`. Both outputs are cleared first.
void GatherColumns(std::span<const CellLine> lines, std::vector<Rect>& rects,
                   std::vector<CellLine>& others);

// The rectangles of a long signal that are at least `minRows` high cut at every row where one
// of them starts or ends, so that between two such rows each row has the same cells of theirs.
// Bands at least `minRows` high and crossed by at least `minPieces` rectangles go to `pieces`,
// one row high at the band's top, sorted by band and then from left to right: a screen can
// repeat that one row down the band at a small cost a pixel, where it fills each narrow
// rectangle a row at a time at a cost a row. The lower rectangles and the parts of the others
// outside such bands stay rectangles in `rest`. Both outputs are cleared first.
struct ColumnBands {
    std::vector<Rect> pieces;
    std::vector<std::int32_t> bandBottoms;  // for each band's first piece, the band's bottom
    std::vector<Rect> rest;
    std::vector<Rect> high;            // room kept between calls
    std::vector<std::int32_t> tops;    // room kept between calls
    std::vector<std::int32_t> rows;    // room kept between calls
    std::vector<std::int32_t> counts;  // room kept between calls
};
void GatherBands(std::span<const Rect> rects, std::int32_t minRows, std::int32_t minPieces,
                 ColumnBands& bands);

// The cells of a line of a `width`-unit pen with square ends from `from` to `to`: those whose
// centres lie inside the rectangle that the pen sweeps, half its width to each side of the line
// and half its width beyond each end point. They come as one rectangle a column where the line
// is steep and one a row where it is flat, a handful for a line hundreds of cells long, which a
// screen fills at a small cost a row where it strokes the line at a large one. `runs` is cleared
// first.
void WideLineRuns(Point from, Point to, std::int32_t width, std::vector<Rect>& runs);

// The cells of the lines of a `width`-unit pen through `points`, each line as WideLineRuns has
// it, as upright lines: in each column, one line for each stretch of rows that some line covers,
// in the order of the columns and down each column. Where hundreds of steep lines zigzag across a
// plot, as a pendulum's alternating times do, they cover most of each column between their
// lowest and highest point, and a column becomes one line instead of a row each. `columns` is
// cleared first; `runs` and `cells` are room kept between calls.
struct WideLineColumns {
    std::vector<CellLine> columns;
    std::vector<Rect> runs;
    std::vector<CellLine> cells;
};
void WidePolylineColumns(std::span<const Point> points, std::int32_t width, WideLineColumns& out);

}  // namespace sonotime
