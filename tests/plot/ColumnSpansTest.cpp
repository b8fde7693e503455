#include "ColumnSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace sonotime {

std::ostream& operator<<(std::ostream& out, const CellLine& line) {
    return out << '(' << line.from.x << ',' << line.from.y << ")-(" << line.to.x << ',' << line.to.y
               << ')';
}

namespace {

struct SpanCase {
    const char* name;
    std::vector<Point> points;
    std::vector<CellLine> lines;
};

TEST(ColumnSpansTest, ColumnsBecomeOneUprightLineEach) {
    const SpanCase cases[] = {
        {"no point", {}, {}},
        {"one point", {{3, 4}}, {}},
        {"one point a column, gently sloping: a cell a column",
         {{0, 5}, {1, 6}, {2, 6}},
         {{{0, 5}, {0, 6}}, {{1, 6}, {1, 7}}}},
        {"a column from 9 up to 1, left from 6 for 2: the upper join half goes to the next one",
         {{0, 5}, {0, 1}, {0, 9}, {0, 6}, {1, 2}, {1, 3}, {2, 3}},
         {{{0, 1}, {0, 10}}, {{1, 2}, {1, 5}}}},
        {"a join across two columns stays a line",
         {{0, 0}, {0, 4}, {3, 9}, {4, 9}},
         {{{0, 4}, {3, 9}}, {{0, 0}, {0, 5}}, {{3, 9}, {3, 10}}}},
        {"the final column keeps its lines after its half of the join",
         {{0, 0}, {1, 6}, {1, 9}, {1, 2}},
         {{{0, 0}, {0, 3}}, {{1, 3}, {1, 6}}, {{1, 6}, {1, 9}}, {{1, 9}, {1, 2}}}},
    };
    std::vector<CellLine> lines;
    for (const SpanCase& c : cases) {
        ColumnSpans(c.points, lines);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// A second of signal across a chart: one line a column, whatever the number of points, and
// each column's line reaches at least from its lowest to its highest point.
TEST(ColumnSpansTest, LongSignalIsOneLineAColumn) {
    std::vector<Point> points;
    for (int k = 0; k < 44100; ++k) {
        points.push_back(
            {k / 23, 300 + static_cast<int>(200 * std::sin(k * 0.001) + 30 * std::sin(k * 1.7))});
    }
    std::vector<int> tops(static_cast<std::size_t>(points.back().x + 1), 1 << 30);
    std::vector<int> bottoms(tops.size(), -(1 << 30));
    for (const Point& p : points) {
        tops[p.x] = std::min(tops[p.x], p.y);
        bottoms[p.x] = std::max(bottoms[p.x], p.y);
    }
    std::vector<CellLine> lines{{{1, 1}, {2, 2}}};
    ColumnSpans(points, lines);
    EXPECT_LE(lines.size(), tops.size() + 23);
    for (const CellLine& line : lines) {
        ASSERT_EQ(line.from.x, line.to.x);
        if (line.to.x != points.back().x) {
            EXPECT_LE(line.from.y, tops[line.from.x]) << line.from.x;
            EXPECT_GE(line.to.y, bottoms[line.from.x] + 1) << line.from.x;
        }
    }
}

// Bands cut out of rectangles keep every cell exactly once: each piece stands for its band's
// rows, and what no band takes stays in the rest. Low bands and bands crossed by few
// rectangles are left whole in the rest.
TEST(ColumnSpansTest, BandsKeepEveryCellOnce) {
    const std::vector<Rect> rects = {{0, 2, 1, 40},  {3, 0, 5, 38},   {6, 2, 7, 40},
                                     {8, 20, 9, 23}, {10, 5, 11, 30}, {12, 1, 13, 3}};
    ColumnBands bands;
    GatherBands(rects, 8, 3, bands);
    std::vector<int> covered(14 * 40, 0);
    const auto cover = [&covered](const Rect& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                ++covered[y * 14 + x];
            }
        }
    };
    std::size_t band = 0;
    for (std::size_t k = 0; k < bands.pieces.size(); ++k) {
        const Rect& piece = bands.pieces[k];
        ASSERT_EQ(piece.Height(), 1);
        if (k > 0 && piece.top != bands.pieces[k - 1].top) {
            ++band;
        }
        ASSERT_LT(band, bands.bandBottoms.size());
        EXPECT_GE(bands.bandBottoms[band] - piece.top, 8);
        cover({piece.left, piece.top, piece.right, bands.bandBottoms[band]});
    }
    EXPECT_EQ(band + 1, bands.bandBottoms.size());
    for (const Rect& r : bands.rest) {
        cover(r);
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 14; ++x) {
            const bool inside = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            ASSERT_EQ(covered[y * 14 + x], inside ? 1 : 0) << x << ',' << y;
        }
    }
    // Rows 5 to 30 are crossed by four rectangles and rows 30 to 38 by three; the rectangles
    // of 3 and 2 rows cut no band, and rows 0 to 2 are crossed by one alone.
    EXPECT_EQ(bands.bandBottoms, (std::vector<std::int32_t>{30, 38}));
    GatherBands(rects, 1 << 30, 3, bands);
    EXPECT_TRUE(bands.pieces.empty());
    EXPECT_EQ(bands.rest, rects);
}

// A wide line's runs hold exactly the cells whose centres lie inside the rectangle its pen
// sweeps, measured cell by cell, in every direction; a steep line comes as one run a column and
// a flat one as one run a row, a handful for a long line.
TEST(ColumnSpansTest, WideLineRunsHoldTheCellsInsideThePensRectangle) {
    const Point ends[][2] = {{{0, 0}, {3, 0}},  {{0, 0}, {0, -5}},   {{0, 0}, {2, 2}},
                             {{5, 5}, {2, 1}},  {{0, 0}, {3, 40}},   {{10, 30}, {7, -12}},
                             {{0, 0}, {40, 3}}, {{20, 4}, {-9, 11}}, {{0, 0}, {1, 1}},
                             {{3, 7}, {4, 300}}};
    std::vector<Rect> runs;
    for (const auto& end : ends) {
        for (const bool reversed : {false, true}) {
            const Point from = reversed ? end[1] : end[0];
            const Point to = reversed ? end[0] : end[1];
            WideLineRuns(from, to, 2, runs);
            const double dx = to.x - from.x;
            const double dy = to.y - from.y;
            const double length = std::hypot(dx, dy);
            const bool steep = std::abs(dy) >= std::abs(dx);
            std::vector<Point> cells;
            for (const Rect& r : runs) {
                EXPECT_EQ(steep ? r.Width() : r.Height(), 1);
                for (int y = r.top; y < r.bottom; ++y) {
                    for (int x = r.left; x < r.right; ++x) {
                        cells.push_back({x, y});
                    }
                }
            }
            EXPECT_LE(runs.size(), std::min(std::abs(dx), std::abs(dy)) + 4);
            int inside = 0;
            for (int y = -20; y < 320; ++y) {
                for (int x = -20; x < 60; ++x) {
                    const double px = x + 0.5 - from.x;
                    const double py = y + 0.5 - from.y;
                    const double along = (px * dx + py * dy) / length;
                    const double across = (px * dy - py * dx) / length;
                    if (along >= -1 - 1e-9 && along <= length + 1 + 1e-9 &&
                        std::abs(across) <= 1 + 1e-9) {
                        ++inside;
                        EXPECT_NE(std::find(cells.begin(), cells.end(), Point{x, y}), cells.end())
                            << x << ',' << y << " of " << from.x << ',' << from.y << '-' << to.x
                            << ',' << to.y;
                    }
                }
            }
            EXPECT_EQ(static_cast<int>(cells.size()), inside);
        }
    }
    WideLineRuns({4, 4}, {4, 4}, 2, runs);
    EXPECT_TRUE(runs.empty());
}

// A wide polyline's columns hold each cell that one of its lines covers once; a zigzag of a
// pendulum's alternating times, a point every pixel or two, becomes one line a column.
TEST(ColumnSpansTest, WidePolylineIsTheCellsOfItsLinesByColumn) {
    const std::vector<Point> sparse = {{0, 0}, {9, 3}, {12, 40}, {12, 40}, {30, 35}, {31, 2}};
    std::vector<Point> zigzag;
    for (int k = 0; k < 40; ++k) {
        zigzag.push_back({5 + k * 3 / 2, k % 2 == 0 ? 10 : 90 + k % 3});
    }
    WideLineColumns wide;
    std::vector<Rect> runs;
    for (const std::vector<Point>* points : {&sparse, &std::as_const(zigzag)}) {
        WidePolylineColumns(*points, 2, wide);
        std::vector<std::vector<int>> expected(80, std::vector<int>(100, 0));
        for (std::size_t k = 1; k < points->size(); ++k) {
            WideLineRuns((*points)[k - 1], (*points)[k], 2, runs);
            for (const Rect& r : runs) {
                for (int x = r.left; x < r.right; ++x) {
                    for (int y = r.top; y < r.bottom; ++y) {
                        expected[x + 2][y + 2] = 1;
                    }
                }
            }
        }
        std::vector<std::vector<int>> covered(80, std::vector<int>(100, 0));
        for (std::size_t k = 0; k < wide.columns.size(); ++k) {
            const CellLine& line = wide.columns[k];
            ASSERT_EQ(line.from.x, line.to.x);
            if (k > 0) {
                const CellLine& before = wide.columns[k - 1];
                EXPECT_TRUE(before.from.x < line.from.x || before.to.y < line.from.y) << k;
            }
            for (int y = line.from.y; y < line.to.y; ++y) {
                ++covered[line.from.x + 2][y + 2];
            }
        }
        EXPECT_EQ(covered, expected);
    }
    for (std::size_t k = 1; k < wide.columns.size(); ++k) {
        EXPECT_NE(wide.columns[k].from.x, wide.columns[k - 1].from.x) << k;
    }
    EXPECT_GE(wide.columns.size(), static_cast<std::size_t>(zigzag.back().x - zigzag[0].x));
}

}  // namespace
}  // namespace sonotime
