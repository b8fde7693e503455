/*
 * Renders plots onto a surface that records its calls as text, then searches that text for what
 * was drawn and in which order. The fixture cuts out the calls of a series by looking for its pen,
 * and expected coordinates come from the plot's own mapping, which is why they are computed after
 * Render. Without explicit ranges lines go out as polylines; with them they are clipped piece by
 * piece, and several tests depend on which of the two modes is in force. Symbols are also drawn
 * directly, with no render before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ColumnSpans.h"
#include "Plot.h"
#include "RecordingSurface.h"

namespace sonotime {
namespace {

constexpr Color SeriesColor = 0x0000FF;
// This is how the surface records a pen of style 0, width 1 and SeriesColor. It must be changed
// together with that colour, or SeriesCalls finds nothing and returns an empty list.
const std::string SeriesPen = "SelectPen(0,1,0x0000FF)";

struct Segment {
    Point from;
    Point to;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Lets the test framework print a segment when a comparison fails. It is found through the
// namespace of Segment, so it has to stay beside it.
std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << '(' << s.from.x << ',' << s.from.y << ")-(" << s.to.x << ',' << s.to.y << ')';
}

class PlotRenderTest : public ::testing::Test {
  protected:
    RecordingSurface surface;
    Plot plot{&surface, Rect{0, 0, 500, 300}};

    // Uses the mapping left by the last Render, so it has to be called after it.
    Point Device(double x, double y) const {
        return {plot.DataToDeviceX(x), plot.DataToDeviceY(y)};
    }

    // The calls that draw the series: everything after its pen is selected.
    std::vector<std::string> SeriesCalls() const {
        const auto& calls = surface.Calls();
        auto pen = std::find(calls.begin(), calls.end(), SeriesPen);
        if (pen == calls.end()) {
            return {};
        }
        // The list starts after the pen and runs to the end of the recording, so it also holds
        // whatever follows the series. The drawing itself begins at index 1.
        return {pen + 1, calls.end()};
    }

    // The lines drawn by the series, following the current position through MoveTo and LineTo.
    std::vector<Segment> SeriesLines() const {
        std::vector<Segment> lines;
        Point position;
        for (const std::string& call : SeriesCalls()) {
            Point p;
            // sscanf returns 2 only when the name and both numbers match, so other calls drop out
            // here.
            if (std::sscanf(call.c_str(), "MoveTo(%d,%d)", &p.x, &p.y) == 2) {
                position = p;
            } else if (std::sscanf(call.c_str(), "LineTo(%d,%d)", &p.x, &p.y) == 2) {
                lines.push_back({position, p});
                // LineTo moves the current position too, which lets a chain of LineTo calls give
                // connected segments.
                position = p;
            }
        }
        return lines;
    }
};

TEST_F(PlotRenderTest, NeedsAtLeastOneSeries) {
    EXPECT_EQ(plot.Render(), 0);
    // The check for a series comes before any use of the surface, so a refused render leaves no
    // trace on it.
    EXPECT_TRUE(surface.Calls().empty());
}

TEST_F(PlotRenderTest, AFullPlotOfTwentySeriesIsDrawn) {
    const double y[] = {1, 2};
    for (int i = 0; i < Plot::MaxSeries; ++i) {
        // The index doubles as the colour. Each two-point series gives one polyline, so the count
        // below shows that the last slot is drawn as well.
        plot.AddSeriesEven(2, 0, 1, y, StyleLines, i);
    }
    EXPECT_EQ(plot.Render(), 1);
    EXPECT_EQ(surface.CallsStartingWith("Polyline").size(), 20u);
}

TEST_F(PlotRenderTest, LinesOnlyInFreeModeAreOnePolyline) {
    // A y stride of 2 picks 3, 1 and 2; the zeros between them would show in the polyline if the
    // stride were ignored.
    const float y[] = {3, 0, 1, 0, 2, 0};
    plot.AddSeriesEven(3, 0, 1, y, StyleLines, SeriesColor, ElementFloat, 1, 2);
    ASSERT_EQ(plot.Render(), 1);
    const Point a = Device(0, 3), b = Device(1, 1), c = Device(2, 2);
    char expected[200];
    std::snprintf(expected, sizeof expected, "Polyline(%d,%d)(%d,%d)(%d,%d)", a.x, a.y, b.x, b.y,
                  c.x, c.y);
    const std::vector<std::string> calls = SeriesCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], expected);
    for (const std::string& call : calls) {
        EXPECT_FALSE(call.starts_with("LineTo")) << call;
    }
}

// A long signal's polyline keeps a few points a column of pixels, which draw the cells of all of
// them: a one-unit line's columns and joins are those of the whole signal, with its noise, steps,
// spikes and a value that is not a number.
TEST_F(PlotRenderTest, LongEvenSeriesKeepsTheCellsOfEveryPointWithFewPointsAColumn) {
    std::vector<double> y(20000);
    for (std::size_t k = 0; k < y.size(); ++k) {
        // The integer division gives a step between 0 and 1 every 700 points. The sine adds noise
        // of 0.01, and each multiple of 1234 gets a spike of 0.5 that thinning must not lose. With
        // 20000 points on fewer than 500 columns, over 40 share a column.
        y[k] = (k / 700) % 2 + 0.01 * std::sin(k * 0.7) + (k % 1234 == 0 ? 0.5 : 0);
    }
    y[5000] = std::nan("");
    plot.AddSeriesEven(static_cast<std::int32_t>(y.size()), 2.5, 1e-4, y.data(), StyleLines,
                       SeriesColor);
    ASSERT_EQ(plot.Render(), 1);
    const std::vector<std::string> polylines = surface.CallsStartingWith("Polyline");
    ASSERT_EQ(polylines.size(), 1u);
    std::vector<Point> drawn;
    std::istringstream text(polylines[0].substr(std::string("Polyline").size()));
    Point p;
    char open = 0, comma = 0, close = 0;
    // The recorded points read as "(x,y)" one after another. The loop ends when no further bracket
    // can be read at the end of the text.
    while (text >> open >> p.x >> comma >> p.y >> close) {
        drawn.push_back(p);
    }
    std::vector<Point> every;
    for (std::size_t k = 0; k < y.size(); ++k) {
        // The reference maps each point of the signal, the one that is not a number included, with
        // no thinning.
        every.push_back(Device(2.5 + 1e-4 * static_cast<double>(k), y[k]));
    }
    std::vector<CellLine> drawnLines, everyLine;
    ColumnSpans(drawn, drawnLines);
    ColumnSpans(every, everyLine);
    // The cells are compared and not the points, because the plot may leave out points that do not
    // change the picture.
    EXPECT_EQ(drawnLines, everyLine);
    // Fewer than 2500 points may remain of the 20000, which is five for each unit of the outer
    // width.
    EXPECT_LT(drawn.size(), 5 * 500u);
}

TEST_F(PlotRenderTest, EmptySeriesDrawNothing) {
    const double y[] = {5};
    for (std::int32_t count : {0, -1}) {
        for (std::int32_t style :
             {std::int32_t{StyleLines}, StyleLines | StyleSquare, std::int32_t{StyleBars}}) {
            RecordingSurface s;
            Plot p(&s, Rect{0, 0, 500, 300});
            p.AddSeriesEven(count, 0, 1, y, style, SeriesColor);
            ASSERT_EQ(p.Render(), 1);
            EXPECT_TRUE(s.CallsStartingWith("Polyline").empty());
            EXPECT_TRUE(s.CallsStartingWith("Rectangle").empty());
            // Element 0 is 5, and a range of no width is widened by a tenth of its value: 5 - 0.5
            // = 4.5.
            EXPECT_EQ(p.yMin, 4.5) << "autoscaled to element 0, widened";
        }
    }
}

struct ClipCase {
    double x1, y1, x2, y2;
    std::vector<std::pair<double, double>> visible;  // from, to; empty when nothing is drawn
};

TEST_F(PlotRenderTest, ClipsLinesToExplicitRanges) {
    const ClipCase cases[] = {
        {-5, 5, 5, 5, {{0, 5}, {5, 5}}},       // enters
        {5, 5, 15, 5, {{5, 5}, {10, 5}}},      // leaves
        {-5, 5, 15, 5, {{0, 5}, {10, 5}}},     // passes through
        {-5, -5, 15, 15, {{0, 0}, {10, 10}}},  // passes through diagonally
        {5, -5, 5, 5, {{5, 0}, {5, 5}}},       // enters vertically
        {2, 3, 8, 9, {{2, 3}, {8, 9}}},        // inside
        {-5, -5, -1, 20, {}},                  // outside
        {11, 0, 11, 10, {}},                   // outside, vertical
    };
    for (const ClipCase& c : cases) {
        // The plot and surface are reused, so the recording is cleared here and the series count
        // set back at the end of the loop. Otherwise SeriesLines would also return the lines of
        // earlier cases.
        surface.ClearCalls();
        const double x[] = {c.x1, c.x2};
        const double y[] = {c.y1, c.y2};
        plot.AddSeriesXY(2, x, y, StyleLines, SeriesColor);
        // Setting the ranges after adding the series is what turns clipping on; in the other order
        // the add would cancel them.
        plot.SetRanges(0, 10, 0, 10);
        ASSERT_EQ(plot.Render(), 1);
        std::vector<Segment> expected;
        if (!c.visible.empty()) {
            expected.push_back({Device(c.visible[0].first, c.visible[0].second),
                                Device(c.visible[1].first, c.visible[1].second)});
        }
        EXPECT_EQ(SeriesLines(), expected) << c.x1 << ',' << c.y1 << " -> " << c.x2 << ',' << c.y2;
        plot.seriesCount = 0;
    }
}

TEST_F(PlotRenderTest, RepeatedPointsGetNoSymbolInClippedMode) {
    const double x[] = {1, 2, 2, 3};
    const double y[] = {1, 2, 2, 3};
    plot.AddSeriesXY(4, x, y, StyleLines | StyleSquare, SeriesColor);
    plot.SetRanges(0, 10, 0, 10);
    ASSERT_EQ(plot.Render(), 1);
    // Point 0 meets itself and point 2 repeats point 1: only points 1 and 3 get a square.
    const Point p1 = Device(2, 2), p3 = Device(3, 3);
    char first[64], second[64];
    // With a marker unit of 1 the square reaches from one unit before the point to two after it, a
    // side of 2 * 1 + 1 = 3.
    std::snprintf(first, sizeof first, "Rectangle(%d,%d,%d,%d)", p1.x - 1, p1.y - 1, p1.x + 2,
                  p1.y + 2);
    std::snprintf(second, sizeof second, "Rectangle(%d,%d,%d,%d)", p3.x - 1, p3.y - 1, p3.x + 2,
                  p3.y + 2);
    EXPECT_EQ(surface.CallsStartingWith("Rectangle"), (std::vector<std::string>{first, second}));

    // In free mode every point, point 0 included, gets its square.
    RecordingSurface freeSurface;
    Plot free(&freeSurface, Rect{0, 0, 500, 300});
    // The same data without SetRanges: the repeated point is not skipped here, which gives four
    // squares instead of two.
    free.AddSeriesXY(4, x, y, StyleLines | StyleSquare, SeriesColor);
    ASSERT_EQ(free.Render(), 1);
    EXPECT_EQ(freeSurface.CallsStartingWith("Rectangle").size(), 4u);
}

struct SymbolCase {
    std::int32_t style;
    std::int32_t markerUnit;
    std::vector<std::string> calls;
};

TEST_F(PlotRenderTest, SymbolGeometry) {
    // Sizes are multiples of the marker unit, here 2. The circle reaches 4 units from the point,
    // the square 2 and the diamond 6, and the far edges of circle and square lie one unit further.
    // A triangle has its apex on the point, a half-width of 6 and a height of 18. Device y grows
    // downwards, so the base of the upward one is at 118.
    const SymbolCase cases[] = {
        {StyleCircle, 2, {"Ellipse(96,96,105,105)"}},
        {StyleSquare, 2, {"Rectangle(98,98,103,103)"}},
        {StyleDiamond, 2, {"Polygon(94,100)(100,106)(106,100)(100,94)", "MoveTo(100,100)"}},
        {StyleCross, 2, {"MoveTo(96,96)", "LineTo(105,105)", "MoveTo(96,104)", "LineTo(105,95)"}},
        {StyleTriangleUp, 2, {"Polygon(106,118)(100,100)(94,118)", "MoveTo(100,100)"}},
        {StyleTriangleDown, 2, {"Polygon(106,82)(100,100)(94,82)", "MoveTo(100,100)"}},
        // A marker unit of 0 leaves single cells and degenerate triangles.
        {StyleCircle | StyleSquare, 0, {"Ellipse(100,100,101,101)", "Rectangle(100,100,101,101)"}},
        {StyleTriangleUp, 0, {"Polygon(100,100)(100,100)(100,100)", "MoveTo(100,100)"}},
        // Bits that are no symbols are left to the caller.
        {StyleLines | StyleBars | StyleTopMarks | StyleEventLine, 2, {}},
    };
    for (const SymbolCase& c : cases) {
        surface.ClearCalls();
        // Set by hand because DrawSymbols is called without a render. A unit of 0 collapses the
        // shapes but is still drawn.
        plot.markerUnit = c.markerUnit;
        plot.DrawSymbols(surface, 100, 100, c.style);
        EXPECT_EQ(surface.Calls(), c.calls) << "style " << c.style << " unit " << c.markerUnit;
    }
}

TEST_F(PlotRenderTest, BarsStandOnTheBottomOfTheRange) {
    // 442 wide: the data area is 400 wide (left 31, right 431).
    Plot bars(&surface, Rect{0, 0, 442, 300});
    double x[10], y[10];
    for (int k = 0; k < 10; ++k) {
        x[k] = k + 0.5;
        // Bar 0 has the value 0 and so no height, which is the case drawn as a line.
        y[k] = k;
    }
    bars.AddSeriesXY(10, x, y, StyleBars, SeriesColor);
    bars.SetRanges(0, 10, 0, 10);
    ASSERT_EQ(bars.Render(), 1);
    // The half-width below is worked out from this width, so the test stops here if the layout has
    // changed.
    ASSERT_EQ(bars.DataToDeviceX(10) - bars.DataToDeviceX(0), 400);
    // Half-width truncate(400 * 0.35 / 10 + 0.5) = 14.
    const std::int32_t base = bars.DataToDeviceY(0);
    const std::int32_t px0 = bars.DataToDeviceX(0.5);
    const std::int32_t px9 = bars.DataToDeviceX(9.5);
    // The bars plot draws on the fixture's surface, so this helper sees its calls.
    const std::vector<std::string> calls = SeriesCalls();
    // A bar of no height is a flat line.
    EXPECT_EQ(calls[1], "MoveTo(" + std::to_string(px0 - 14) + ',' + std::to_string(base) + ')');
    EXPECT_EQ(calls[2], "LineTo(" + std::to_string(px0 + 14) + ',' + std::to_string(base) + ')');
    EXPECT_EQ(surface.CallsStartingWith("Rectangle").back(),
              "Rectangle(" + std::to_string(px9 - 14) + ',' + std::to_string(base) + ',' +
                  std::to_string(px9 + 14) + ',' + std::to_string(bars.DataToDeviceY(9)) + ')');
    // Ten bars less the flat one.
    EXPECT_EQ(surface.CallsStartingWith("Rectangle").size(), 9u);
}

TEST_F(PlotRenderTest, AnnotationsInsideTheRangesAreDrawn) {
    const double y[] = {0, 10};
    plot.AddAnnotation(10, 5, AnnotVertical, 0x00FF00);      // on xMax: drawn
    plot.AddAnnotation(10.001, 5, AnnotVertical, 0x00FF01);  // just outside: not drawn
    plot.AddAnnotation(5, 5, AnnotSquare | AnnotHorizontal, 0x00FF02);
    // Annotations may be added before there is a series; unlike explicit ranges, they are not
    // dropped by the add.
    plot.AddSeriesEven(2, 0, 10, y, StyleLines, SeriesColor);
    plot.SetRanges(0, 10, 0, 10);
    ASSERT_EQ(plot.Render(), 1);
    const Rect& r = plot.plotRect;
    const Point edge = Device(10, 5);
    const Point centre = Device(5, 5);
    const auto& calls = surface.Calls();
    // Returns the position of the first call with exactly this text, so the calls after it can be
    // reached by index.
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call); };
    auto vertical = at("SelectPen(0,1,0x00FF00)");
    ASSERT_NE(vertical, calls.end());
    EXPECT_EQ(vertical[1], "SelectBrush(0x00FF00)");
    EXPECT_EQ(vertical[2],
              "MoveTo(" + std::to_string(edge.x) + ',' + std::to_string(r.bottom) + ')');
    EXPECT_EQ(vertical[3], "LineTo(" + std::to_string(edge.x) + ',' + std::to_string(r.top) + ')');
    EXPECT_EQ(at("SelectPen(0,1,0x00FF01)"), calls.end());

    auto square = at("SelectPen(0,1,0x00FF02)");
    ASSERT_NE(square, calls.end());
    auto point = [](std::int32_t x, std::int32_t y) {
        return std::to_string(x) + ',' + std::to_string(y) + ')';
    };
    const std::int32_t cx = centre.x, cy = centre.y;
    // The offset of 2 skips the pen and the brush. Five calls outline the square, 3 units to each
    // side of the centre, and two more draw the horizontal line across plotRect.
    EXPECT_EQ(std::vector<std::string>(square + 2, square + 9),
              (std::vector<std::string>{
                  "MoveTo(" + point(cx - 3, cy - 3), "LineTo(" + point(cx + 3, cy - 3),
                  "LineTo(" + point(cx + 3, cy + 3), "LineTo(" + point(cx - 3, cy + 3),
                  "LineTo(" + point(cx - 3, cy - 3), "MoveTo(" + point(r.left, cy),
                  "LineTo(" + point(r.right, cy)}));
}

TEST_F(PlotRenderTest, DeviceAnnotationsAreConvertedWithTheNewMapping) {
    const double y[] = {0, 1};
    // No mapping exists at this point, so the device position has to wait for Render to be
    // converted.
    plot.AddDeviceAnnotation(264, 50, AnnotVertical, 0x00FF00);
    plot.AddSeriesEven(2, 0, 10, y, StyleLines, SeriesColor);
    plot.SetRanges(0, 10, 0, 1);
    ASSERT_EQ(plot.Render(), 1);
    // Data area from x 40 with 44.8 units per data unit: device x 264 is data x 5.
    EXPECT_NEAR(plot.annotations[0].x, 5.0, 1e-12);
    EXPECT_NEAR(plot.annotations[0].y, (279.0 - 50) / 263, 1e-12);
    // The annotation keeps its kind although x and y now hold data values.
    EXPECT_EQ(plot.annotations[0].kind, AnnotationAtDevice);
}

TEST_F(PlotRenderTest, TopMarksFillTheMarginAboveTheFrame) {
    const double y[] = {1, 2, 3};
    plot.AddSeriesEven(3, 0, 1, y, StyleTopMarks | StyleTriangleDown, SeriesColor);
    ASSERT_EQ(plot.Render(), 1);
    const std::vector<std::string> polygons = surface.CallsStartingWith("Polygon");
    ASSERT_EQ(polygons.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // The values 1 to 3 have no influence on the height of the marks; only x places them.
        const std::int32_t px = plot.DataToDeviceX(k);
        // Apex on the top frame line, base 9 units above it at the outer top.
        EXPECT_EQ(polygons[k], "Polygon(" + std::to_string(px + 3) + ",0)(" + std::to_string(px) +
                                   ",9)(" + std::to_string(px - 3) + ",0)");
    }
}

TEST_F(PlotRenderTest, EventLinesRunThroughThePlot) {
    const double y[] = {1, 2};
    plot.AddSeriesEven(2, 0, 1, y, StyleBottomMarks | StyleEventLine, SeriesColor);
    ASSERT_EQ(plot.Render(), 1);
    const Rect& r = plot.plotRect;
    const std::int32_t px = plot.DataToDeviceX(1);
    // The line of the last point comes last. It spans plotRect from bottom to top, whatever the y
    // value is.
    EXPECT_EQ(SeriesLines().back(), (Segment{{px, r.bottom}, {px, r.top}}));
}

TEST_F(PlotRenderTest, RegionClipCoversOnlyTheSeriesAndIsRestored) {
    // The second value lies at twice the upper limit, so the line leaves the plot and something
    // has to cut it.
    const double y[] = {0, 20};
    plot.AddAnnotation(5, 5, AnnotVertical, 0x00FF00);
    plot.AddSeriesEven(2, 0, 10, y, StyleLines, SeriesColor);
    plot.SetRanges(0, 10, 0, 10);
    plot.SetClipToPlotArea(1);
    ASSERT_EQ(plot.Render(), 1);
    // Clipping by region replaces the clipping of single lines, so the explicit mode is off
    // although the ranges were set above.
    EXPECT_FALSE(plot.explicitRanges);
    const Rect& r = plot.plotRect;
    const std::string region = "SelectClipRect(" + std::to_string(r.left) + ',' +
                               std::to_string(r.top) + ',' + std::to_string(r.right) + ',' +
                               std::to_string(r.bottom) + ')';
    const auto& calls = surface.Calls();
    auto clip = std::find(calls.begin(), calls.end(), region);
    auto annotation = std::find(calls.begin(), calls.end(), "SelectPen(0,1,0x00FF00)");
    auto series = std::find(calls.begin(), calls.end(), SeriesPen);
    ASSERT_NE(clip, calls.end());
    // The positions lie in one list, so comparing them compares the drawing order: the annotation
    // is drawn before the region applies, the series after it.
    EXPECT_LT(annotation, clip);
    EXPECT_LT(clip, series);
    // The last call puts back the surface's full clip rectangle, so later drawing is not cut to
    // this plot.
    EXPECT_EQ(calls.back(), "SelectClipRect(0,0,1000,1000)");
    // Free mode: the line runs to the point outside the range, the region cuts it.
    EXPECT_EQ(surface.CallsStartingWith("Polyline").size(), 1u);
}

TEST_F(PlotRenderTest, LeavesTheSurfaceWithItsOwnObjectsAndTransparentText) {
    const double y[] = {0, 1};
    plot.AddSeriesEven(2, 0, 1, y, StyleLines | StyleCircle, SeriesColor);
    plot.SetColors(0x111111, 0x222222);
    plot.SetAxisTitles("x", "y");
    ASSERT_EQ(plot.Render(), 1);
    // Default values stand for the surface's own objects. Pen, brush and font are put back, but
    // the text colour and the transparent background mode stay as the plot set them.
    EXPECT_EQ(surface.CurrentPen(), Pen{});
    EXPECT_EQ(surface.CurrentBrush(), Brush{});
    EXPECT_EQ(surface.CurrentFont(), Font{});
    EXPECT_EQ(surface.CurrentBkMode(), BackgroundMode::Transparent);
    EXPECT_EQ(surface.CurrentTextColor(), 0x111111u);
    // These two indexes fix the opening order of Render, the background colour coming before the
    // first pen. A call inserted at the start shifts them.
    EXPECT_EQ(surface.Calls()[1], "SetBkColor(0x222222)");
    EXPECT_EQ(surface.Calls()[3], "SelectPen(0,1,0x111111)");
}

}  // namespace
}  // namespace sonotime
