#include "ColumnSpans.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sonotime {

void ColumnSpans(std::span<const Point> points, std::vector<CellLine>& lines) {
    lines.clear();
    const std::size_t n = points.size();
    // The cells that the join from the column before added to the current column.
    std::int32_t joinTop = 0;
    std::int32_t joinBottom = -1;
    std::size_t first = 0;
    while (first < n) {
        std::size_t last = first;
        while (last + 1 < n && points[last + 1].x == points[first].x) {
            ++last;
        }
        if (last + 1 == n) {
            if (joinTop <= joinBottom) {
                lines.push_back({{points[first].x, joinTop}, {points[first].x, joinBottom + 1}});
            }
            for (std::size_t k = first + 1; k <= last; ++k) {
                if (points[k - 1] != points[k]) {
                    lines.push_back({points[k - 1], points[k]});
                }
            }
            break;
        }
        const std::int32_t x = points[first].x;
        std::int32_t top = points[first].y;
        std::int32_t bottom = top;
        for (std::size_t k = first + 1; k <= last; ++k) {
            top = std::min(top, points[k].y);
            bottom = std::max(bottom, points[k].y);
        }
        if (joinTop <= joinBottom) {
            top = std::min(top, joinTop);
            bottom = std::max(bottom, joinBottom);
        }
        joinTop = 0;
        joinBottom = -1;
        const Point from = points[last];
        const Point to = points[last + 1];
        if (to.x != x + 1) {
            lines.push_back({from, to});
        } else if (to.y - from.y >= 2) {
            // A steep step down the screen: the first half of its cells in this column.
            const std::int32_t half = (to.y - from.y) / 2;
            bottom = std::max(bottom, from.y + half - 1);
            joinTop = from.y + half;
            joinBottom = to.y - 1;
        } else if (from.y - to.y >= 2) {
            const std::int32_t half = (from.y - to.y) / 2;
            top = std::min(top, from.y - half + 1);
            joinTop = to.y + 1;
            joinBottom = from.y - half;
        }
        lines.push_back({{x, top}, {x, bottom + 1}});
        first = last + 1;
    }
}

namespace {

// Columns next to each other and the cells they all share, from `top` up to, not including,
// `bottom`.
class ColumnRun {
  public:
    ColumnRun(std::vector<Rect>& rects) : rects(rects) {}

    // Takes the column at x from top to bottom (excluded) into the run, or ends the run and
    // starts another with it.
    void Add(std::int32_t x, std::int32_t top, std::int32_t bottom) {
        if (!columns.empty() && x == columns.back().left + 1) {
            const std::int32_t sharedTop = std::max(this->top, top);
            const std::int32_t sharedBottom = std::min(this->bottom, bottom);
            if (2 * (sharedBottom - sharedTop) >= this->bottom - this->top) {
                this->top = sharedTop;
                this->bottom = sharedBottom;
                columns.push_back({x, top, x + 1, bottom});
                return;
            }
        }
        End();
        this->top = top;
        this->bottom = bottom;
        columns.push_back({x, top, x + 1, bottom});
    }

    // The shared rectangle and what each column reaches above and below it.
    void End() {
        if (columns.empty()) {
            return;
        }
        rects.push_back({columns.front().left, top, columns.back().right, bottom});
        for (const Rect& column : columns) {
            if (column.top < top) {
                rects.push_back({column.left, column.top, column.right, top});
            }
            if (column.bottom > bottom) {
                rects.push_back({column.left, bottom, column.right, column.bottom});
            }
        }
        columns.clear();
    }

  private:
    std::vector<Rect>& rects;
    std::vector<Rect> columns;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

}  // namespace

void GatherColumns(std::span<const CellLine> lines, std::vector<Rect>& rects,
                   std::vector<CellLine>& others) {
    rects.clear();
    others.clear();
    ColumnRun run(rects);
    for (const CellLine& line : lines) {
        if (line.from.x == line.to.x && line.from.y < line.to.y) {
            run.Add(line.from.x, line.from.y, line.to.y);
        } else {
            others.push_back(line);
        }
    }
    run.End();
}

void GatherBands(std::span<const Rect> rects, std::int32_t minRows, std::int32_t minPieces,
                 ColumnBands& bands) {
    bands.pieces.clear();
    bands.bandBottoms.clear();
    bands.rest.clear();
    // Only a rectangle at least a band high can cross one: the lower ones stay as they are and
    // cut no band short, and without enough high ones there is no band to look for.
    std::vector<Rect>& high = bands.high;
    high.clear();
    for (const Rect& r : rects) {
        if (r.left < r.right && r.top < r.bottom) {
            (r.Height() >= minRows ? high : bands.rest).push_back(r);
        }
    }
    if (high.size() < static_cast<std::size_t>(std::max(minPieces, 1))) {
        bands.rest.insert(bands.rest.end(), high.begin(), high.end());
        return;
    }
    std::vector<std::int32_t>& rows = bands.rows;
    rows.clear();
    for (const Rect& r : high) {
        rows.push_back(r.top);
        rows.push_back(r.bottom);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto indexOf = [&rows](std::int32_t y) {
        return static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), y) -
                                        rows.begin());
    };
    // How many rectangles cross each band, from the starts and ends of the rectangles.
    std::vector<std::int32_t>& counts = bands.counts;
    counts.assign(rows.size(), 0);
    for (const Rect& r : high) {
        ++counts[indexOf(r.top)];
        --counts[indexOf(r.bottom)];
    }
    // The bands: their top and bottom rows, from top to bottom.
    std::vector<std::int32_t>& tops = bands.tops;
    tops.clear();
    bands.bandBottoms.clear();
    std::int32_t crossing = 0;
    for (std::size_t b = 0; b + 1 < rows.size(); ++b) {
        crossing += counts[b];
        if (rows[b + 1] - rows[b] >= minRows && crossing >= minPieces) {
            tops.push_back(rows[b]);
            bands.bandBottoms.push_back(rows[b + 1]);
        }
    }
    // Every rectangle starts and ends at a cut, so a band that starts inside one lies inside it.
    for (const Rect& r : high) {
        std::int32_t restTop = r.top;
        auto band = std::lower_bound(tops.begin(), tops.end(), r.top);
        for (; band != tops.end() && *band < r.bottom; ++band) {
            if (restTop < *band) {
                bands.rest.push_back({r.left, restTop, r.right, *band});
            }
            bands.pieces.push_back({r.left, *band, r.right, *band + 1});
            restTop = bands.bandBottoms[static_cast<std::size_t>(band - tops.begin())];
        }
        if (restTop < r.bottom) {
            bands.rest.push_back({r.left, restTop, r.right, r.bottom});
        }
    }
    std::sort(bands.pieces.begin(), bands.pieces.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    // Rectangles cross every band, so each band has pieces, sorted as the bands' bottoms are.
}

namespace {

// The cells of a steep line in columns; a flat one goes through here with x and y exchanged.
// Each cell is taken by its centre; a centre on the rectangle's edge counts as inside.
void SteepLineRuns(Point from, Point to, double halfWidth, bool exchanged,
                   std::vector<Rect>& runs) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Along the line: (P - from) . d from -h L to L^2 + h L; across it: |(P - from) x d| <= h L.
    const double reach = halfWidth * length;
    const double alongLow = -reach;
    const double alongHigh = length * length + reach;
    // A little slack keeps centres that lie on an edge inside despite rounding.
    constexpr double Slack = 1e-9;
    const std::int32_t firstColumn =
        static_cast<std::int32_t>(std::floor(std::min(from.x, to.x) - 2 * halfWidth));
    const std::int32_t lastColumn =
        static_cast<std::int32_t>(std::ceil(std::max(from.x, to.x) + 2 * halfWidth));
    for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
        const double x = column + 0.5 - from.x;
        // Along: x dx + y dy in [alongLow, alongHigh], with dy != 0 on a steep line.
        double low = (alongLow - x * dx) / dy;
        double high = (alongHigh - x * dx) / dy;
        if (low > high) {
            std::swap(low, high);
        }
        // Across: x dy - y dx in [-reach, reach].
        if (dx != 0) {
            double acrossLow = (x * dy - reach) / dx;
            double acrossHigh = (x * dy + reach) / dx;
            if (acrossLow > acrossHigh) {
                std::swap(acrossLow, acrossHigh);
            }
            low = std::max(low, acrossLow);
            high = std::min(high, acrossHigh);
        } else if (std::abs(x * dy) > reach + Slack) {
            continue;
        }
        // Rows whose centres y + 0.5 lie in [low, high], relative to from.y.
        const std::int32_t top = static_cast<std::int32_t>(std::ceil(low - 0.5 - Slack));
        const std::int32_t bottom = static_cast<std::int32_t>(std::floor(high - 0.5 + Slack)) + 1;
        if (top >= bottom) {
            continue;
        }
        if (exchanged) {
            runs.push_back({from.y + top, column, from.y + bottom, column + 1});
        } else {
            runs.push_back({column, from.y + top, column + 1, from.y + bottom});
        }
    }
}

}  // namespace

void WideLineRuns(Point from, Point to, std::int32_t width, std::vector<Rect>& runs) {
    runs.clear();
    const double halfWidth = width / 2.0;
    if (from == to) {
        return;
    }
    if (std::abs(to.y - from.y) >= std::abs(to.x - from.x)) {
        SteepLineRuns(from, to, halfWidth, false, runs);
    } else {
        SteepLineRuns({from.y, from.x}, {to.y, to.x}, halfWidth, true, runs);
    }
}

void WidePolylineColumns(std::span<const Point> points, std::int32_t width, WideLineColumns& out) {
    out.columns.clear();
    std::vector<CellLine>& cells = out.cells;
    cells.clear();
    for (std::size_t k = 1; k < points.size(); ++k) {
        WideLineRuns(points[k - 1], points[k], width, out.runs);
        for (const Rect& r : out.runs) {
            for (std::int32_t x = r.left; x < r.right; ++x) {
                cells.push_back({{x, r.top}, {x, r.bottom}});
            }
        }
    }
    std::sort(cells.begin(), cells.end(), [](const CellLine& a, const CellLine& b) {
        return a.from.x != b.from.x ? a.from.x < b.from.x : a.from.y < b.from.y;
    });
    for (const CellLine& line : cells) {
        CellLine* last = out.columns.empty() ? nullptr : &out.columns.back();
        if (last != nullptr && last->from.x == line.from.x && line.from.y <= last->to.y) {
            last->to.y = std::max(last->to.y, line.to.y);
        } else {
            out.columns.push_back(line);
        }
    }
}

}  // namespace sonotime
