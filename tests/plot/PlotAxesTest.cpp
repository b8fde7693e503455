#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Plot.h"
#include "RecordingSurface.h"

namespace sonotime {
namespace {

// The recording surface measures every character 8 wide and 16 high.
class PlotAxesTest : public ::testing::Test {
  protected:
    RecordingSurface surface;
    Plot plot{&surface, Rect{0, 0, 500, 300}};
    double y[2] = {0, 1};

    void AddLine() { plot.AddSeriesEven(2, 0, 10, y, StyleLines, 0x0000FF); }
};

struct TickCase {
    double min, max;
    bool snap;
    double first, last, step;
    double newMin, newMax;
};

TEST_F(PlotAxesTest, TicksAreOneTwoOrFiveTimesAPowerOfTen) {
    const TickCase cases[] = {
        {0, 10, true, 0, 10, 2, 0, 10},
        {0, 20, true, 0, 20, 5, 0, 20},
        {0, 7, true, 0, 6, 2, 0, 7},  // 7 is no tick and the range is not shrunk
        {-1, 1, true, -1, 1, 0.5, -1, 1},
        {-3.7, 12.2, true, -5, 10, 5, -5, 12.2},    // widened to the outer tick below
        {-3.7, 12.2, false, 0, 10, 5, -3.7, 12.2},  // ticks kept inside the range
        {0.13, 0.87, true, 0.2, 0.8, 0.2, 0.13, 0.87},
        {0.13, 0.87, false, 0.2, 0.8, 0.2, 0.13, 0.87},
        {1000, 1003, true, 1000, 1003, 1, 1000, 1003},
        {0, 9.5e-6, true, 0, 1e-5, 2e-6, 0, 1e-5},  // widened to the outer tick above
    };
    for (const TickCase& c : cases) {
        plot.snapRangeToTicks = c.snap;
        double min = c.min;
        double max = c.max;
        const TickChoice choice = plot.ChooseTicks('x', 3, min, max);
        const double tolerance = c.step * 1e-9;
        EXPECT_NEAR(choice.ticks.first, c.first, tolerance) << c.min << ".." << c.max;
        EXPECT_NEAR(choice.ticks.last, c.last, tolerance) << c.min << ".." << c.max;
        EXPECT_NEAR(choice.ticks.step, c.step, tolerance) << c.min << ".." << c.max;
        EXPECT_NEAR(min, c.newMin, tolerance) << c.min << ".." << c.max;
        EXPECT_NEAR(max, c.newMax, tolerance) << c.min << ".." << c.max;
    }
}

TEST_F(PlotAxesTest, LabelBandsComeFromTheDigitCell) {
    double min = -1;
    double max = 1;
    // The longest label of -1, -0.5, 0, 0.5, 1 is "-0.5".
    EXPECT_EQ(plot.ChooseTicks('y', 3, min, max).band, 4 * 8 + 4);
    EXPECT_EQ(plot.ChooseTicks('x', 3, min, max).band, 16 + 4);
    // SI labels count the micro sign as one character: "200µ".
    plot.ySiLabels = true;
    min = 0;
    max = 1e-3;
    EXPECT_EQ(plot.ChooseTicks('y', 3, min, max).band, 4 * 8 + 4);
}

TEST_F(PlotAxesTest, RangeTooNarrowForItsMagnitudeEndsTheTickWalk) {
    // Steps of 1e-7 cannot move a value of 1e10: the walk must end all the same.
    AddLine();
    plot.SetRanges(0, 10, 1e10, 1e10 + 1e-6);
    EXPECT_EQ(plot.Render(), 1);
}

TEST_F(PlotAxesTest, LaysOutFrameDataAreaTicksAndLabels) {
    AddLine();
    plot.SetRanges(0, 10, 0, 1);
    ASSERT_EQ(plot.Render(), 1);
    // y labels "0".."0.2".."1": band 3 * 8 + 4; x band 16 + 4; top margin 9 * markerUnit (1).
    EXPECT_EQ(plot.markerUnit, 1);
    EXPECT_EQ(plot.plotRect, (Rect{28, 9, 500, 286}));
    // Data area: plotRect less the gaps of 500 / 40 and 300 / 40.
    EXPECT_EQ(plot.xOrigin, 40);
    EXPECT_EQ(plot.yOrigin, 279);
    EXPECT_DOUBLE_EQ(plot.xScale, 448.0 / 10);
    EXPECT_DOUBLE_EQ(plot.yScale, 263.0);

    const auto& calls = surface.Calls();
    const std::vector<std::string> frame = {"MoveTo(28,9)", "LineTo(28,286)", "LineTo(500,286)",
                                            "LineTo(500,9)", "LineTo(28,9)"};
    auto start = std::find(calls.begin(), calls.end(), frame[0]);
    ASSERT_NE(start, calls.end());
    EXPECT_EQ(std::vector<std::string>(start, start + 5), frame);

    // Then short black ticks of max(500 / 100, 3) on both sides, labels centred under them.
    EXPECT_EQ(start[5], "SelectPen(0,1,0x000000)");
    EXPECT_EQ(std::vector<std::string>(start + 7, start + 12),
              (std::vector<std::string>{"MoveTo(40,9)", "LineTo(40,14)", "MoveTo(40,285)",
                                        "LineTo(40,280)", "TextOut(36,288,\"0\")"}));
    EXPECT_EQ(surface.CallsStartingWith("TextOut"),
              (std::vector<std::string>{
                  "TextOut(36,288,\"0\")", "TextOut(126,288,\"2\")", "TextOut(215,288,\"4\")",
                  "TextOut(305,288,\"6\")", "TextOut(394,288,\"8\")", "TextOut(480,288,\"10\")",
                  "TextOut(10,271,\"0\")", "TextOut(2,218,\"0.2\")", "TextOut(2,166,\"0.4\")",
                  "TextOut(2,113,\"0.6\")", "TextOut(2,61,\"0.8\")", "TextOut(10,8,\"1\")"}));
}

TEST_F(PlotAxesTest, LabelsTickNoiseAsZero) {
    AddLine();
    plot.SetRanges(0, 10, -0.3, 0.3);
    ASSERT_EQ(plot.Render(), 1);
    std::vector<std::string> labels;
    for (const std::string& call : surface.CallsStartingWith("TextOut")) {
        labels.push_back(call.substr(call.find('"')));
    }
    // Ticks are accumulated: -0.3 + 3 * 0.1 is -2.8e-17, labelled "0".
    EXPECT_EQ(std::vector<std::string>(labels.end() - 7, labels.end()),
              (std::vector<std::string>{"\"-0.3\")", "\"-0.2\")", "\"-0.1\")", "\"0\")", "\"0.1\")",
                                        "\"0.2\")", "\"0.3\")"}));
}

TEST_F(PlotAxesTest, LabelsOfANarrowRangeTellTheirTicksApart) {
    // Periods that scatter by microseconds, and a time axis zoomed to milliseconds an hour in.
    const struct {
        double min, max;
    } cases[] = {{0.79999, 0.80001}, {3599.2, 3599.2005}, {-2.000004, -1.999996}};
    for (const auto& c : cases) {
        RecordingSurface drawn;
        Plot p(&drawn, Rect{0, 0, 500, 300});
        p.AddSeriesEven(2, 0, 10, y, StyleLines, 0x0000FF);
        p.SetRanges(c.min, c.max, c.min, c.max);
        ASSERT_EQ(p.Render(), 1);
        std::vector<std::string> labels;
        for (const std::string& call : drawn.CallsStartingWith("TextOut")) {
            labels.push_back(call.substr(call.find('"')));
        }
        ASSERT_GE(labels.size(), 4u) << c.min;
        std::vector<std::string> distinct = labels;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        // Each axis labels its ticks once; the two axes share the range, so each label twice.
        EXPECT_EQ(distinct.size() * 2, labels.size()) << c.min << ": " << labels.front();
    }
}

TEST_F(PlotAxesTest, EqualRangesAreWidenedBeforeTicks) {
    const struct {
        double value;
        double min;
        double max;
    } cases[] = {{5, 4.5, 5.5}, {-2, -2.2, -1.8}, {0, -1, 1}, {1e-101, -1, 1}};
    for (const auto& c : cases) {
        Plot p(&surface, Rect{0, 0, 500, 300});
        const double values[] = {c.value};
        p.AddSeriesXY(1, values, values, StyleLines, 0);
        p.DisableRangeSnap();
        ASSERT_EQ(p.Render(), 1);
        EXPECT_DOUBLE_EQ(p.xMin, c.min) << c.value;
        EXPECT_DOUBLE_EQ(p.xMax, c.max) << c.value;
        EXPECT_DOUBLE_EQ(p.yMin, c.min) << c.value;
        EXPECT_DOUBLE_EQ(p.yMax, c.max) << c.value;
    }
}

TEST_F(PlotAxesTest, TitlesTakeRoomAndAreCentred) {
    AddLine();
    plot.SetRanges(0, 10, 0, 1);
    plot.SetAxisTitles("Time", "Volts");
    ASSERT_EQ(plot.Render(), 1);
    // Title room truncate(15 * 1.1 + 0.5) = 17 at the left and at the bottom.
    EXPECT_EQ(plot.plotRect, (Rect{17 + 28, 9, 500, 300 - 17 - 20 + 6}));
    EXPECT_EQ(surface.CallsStartingWith("DrawText"),
              (std::vector<std::string>{"DrawText(\"Time\",45,283,500,300,37)"}));
    // The y title reads upwards from its start point: centred on 0 .. 283 with its width 40.
    EXPECT_EQ(surface.CallsStartingWith("TextOut").back(), "TextOut(0,161,\"Volts\")");
    const std::vector<std::string> fonts = surface.CallsStartingWith("SelectFont");
    EXPECT_EQ(fonts[0], "SelectFont(13,0,400,Swiss)");
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), "SelectFont(17,900,400,Swiss)"), fonts.end());
    EXPECT_EQ(surface.CurrentFont(), Font{}) << "the surface ends with its own font";
}

TEST_F(PlotAxesTest, LastXLabelIsKeptInsideTheOuterRectangle) {
    AddLine();
    plot.SetRanges(0, 1000, 0, 1);
    ASSERT_EQ(plot.Render(), 1);
    // "1000" is 32 wide: centred under the last tick it must end at 499, so the data area
    // ends at 483 instead of 488.
    EXPECT_EQ(plot.xOrigin, 40);
    EXPECT_DOUBLE_EQ(plot.xScale, (483.0 - 40) / 1000);
}

TEST_F(PlotAxesTest, GridLinesSpanThePlotInTheGridPen) {
    AddLine();
    plot.SetRanges(0, 10, 0, 1);
    plot.EnableGrid();
    plot.SetGridColor(0x123456);
    ASSERT_EQ(plot.Render(), 1);
    const auto& calls = surface.Calls();
    auto gridPen = std::find(calls.begin(), calls.end(), "SelectPen(2,1,0x123456)");
    ASSERT_NE(gridPen, calls.end());
    // Each of the two strokes of an x tick spans the whole height of plotRect.
    EXPECT_EQ(std::vector<std::string>(gridPen + 2, gridPen + 6),
              (std::vector<std::string>{"MoveTo(40,9)", "LineTo(40,286)", "MoveTo(40,285)",
                                        "LineTo(40,8)"}));
}

TEST_F(PlotAxesTest, DataAreaTooSmallDrawsNothing) {
    RecordingSurface narrowSurface;
    narrowSurface.charWidth = 7;
    Plot narrow(&narrowSurface, Rect{0, 0, 40, 400});
    const double values[] = {-1, 1};
    narrow.AddSeriesEven(2, 0, 1, values, StyleLines, 0);
    // Labels "-0.5" need 4 * 7 + 4 = 32: 40 - 32 - 2 * 1 leaves 6 units.
    EXPECT_EQ(narrow.Render(), 0);
    EXPECT_TRUE(narrowSurface.CallsStartingWith("LineTo").empty());
    EXPECT_TRUE(narrowSurface.CallsStartingWith("TextOut").empty());
    EXPECT_EQ(narrowSurface.CurrentPen(), Pen{});
    EXPECT_EQ(narrowSurface.CurrentBrush(), Brush{});
    EXPECT_EQ(narrowSurface.CurrentFont(), Font{});
}

}  // namespace
}  // namespace sonotime
