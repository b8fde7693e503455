#include "DrawRunsPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "RecordingSurface.h"

namespace sonotime {
namespace {

// Pendulums of five lengths with exact periods, each ± 2 ms, and a sixth run left out of the
// graph and a seventh without a length.
RunsGraph Pendulums() {
    RunsGraph graph;
    graph.xName = "L";
    graph.xUnit = "m";
    graph.yName = "period";
    graph.yUnit = "s";
    int number = 1;
    for (const double length : {0.2, 0.4, 0.6, 0.8, 1.0}) {
        const double period = 2.0 * std::numbers::pi * std::sqrt(length / 9.81);
        graph.runs.push_back({number++, Measured{length, 0.0}, period, 0.002, false});
    }
    graph.runs.push_back({number++, Measured{0.5, 0.0}, 3.0, 0.002, true});
    graph.runs.push_back({number++, std::nullopt, 1.5, 0.002, false});
    graph.fit = RunsFit::Of(graph.runs, RunsLaw::Square, Experiment::Pendulum, "m");
    return graph;
}

struct Box {
    int left, top, right, bottom;
};

std::vector<Box> Rectangles(const RecordingSurface& surface) {
    std::vector<Box> boxes;
    for (const std::string& call : surface.CallsStartingWith("Rectangle(")) {
        Box box{};
        std::sscanf(call.c_str(), "Rectangle(%d,%d,%d,%d)", &box.left, &box.top, &box.right,
                    &box.bottom);
        boxes.push_back(box);
    }
    return boxes;
}

TEST(RunsPlotTest, TheFitIsWrittenWithItsUnitsDerivedValueAndTheRunsItPassesBy) {
    const RunsGraph graph = Pendulums();
    const std::vector<std::string> lines = RunsFitText(graph);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("y^2 against x: slope = 4.02")) << lines[0];
    EXPECT_NE(lines[0].find(" s^2/m, intercept = "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(5 runs, weighted)"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("g = 9.81")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" m/s^2")) << lines[1];
    EXPECT_EQ(lines[2], "Not in the fit: run 6 (left out), run 7 (no value)");
    EXPECT_EQ(RunsAxisX(graph), "L [m]");
    EXPECT_EQ(RunsAxisY(graph), "period^2 [s^2]");

    RunsGraph one = graph;
    one.runs.resize(1);
    one.fit = RunsFit::Of(one.runs, RunsLaw::Line, Experiment::Pendulum, "m");
    EXPECT_EQ(RunsFitText(one), std::vector<std::string>{"Line y = a + b x: not enough runs"});

    RunsGraph inverse = graph;
    inverse.fit = RunsFit::Of(inverse.runs, RunsLaw::Inverse, Experiment::Pendulum, "m");
    EXPECT_EQ(RunsAxisX(inverse), "1/L [1/m]");
    EXPECT_NE(RunsFitText(inverse)[0].find("slope = "), std::string::npos);
    EXPECT_NE(RunsFitText(inverse)[0].find(" s m, intercept"), std::string::npos)
        << RunsFitText(inverse)[0];
}

TEST(RunsPlotTest, SquaredPeriodsLieOnTheFittedLineWithBarsThatGrowWithThePeriod) {
    RunsGraph graph = Pendulums();
    graph.runs.resize(5);  // the runs in the fit only
    for (RunPoint& run : graph.runs) {
        run.resultUncertainty = 0.02;  // bars long enough to measure
    }
    graph.fit = RunsFit::Of(graph.runs, RunsLaw::Square, Experiment::Pendulum, "m");
    RecordingSurface surface({0, 0, 1200, 800});
    ASSERT_TRUE(DrawRunsPlot(surface, {0, 0, 1200, 800}, DisplayStyle{}, graph));

    // The fitted line: one polyline of two points.
    const std::vector<std::string> lines = surface.CallsStartingWith("Polyline");
    ASSERT_EQ(lines.size(), 1u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "Polyline(%d,%d)(%d,%d)", &x0, &y0, &x1, &y1), 4)
        << lines[0];
    // The runs' squares, after the plot's frame.
    std::vector<Box> boxes = Rectangles(surface);
    ASSERT_GE(boxes.size(), 5u);
    boxes.erase(boxes.begin(), boxes.end() - 5);
    for (const Box& box : boxes) {
        const double x = (box.left + box.right - 1) / 2.0;
        const double y = (box.top + box.bottom - 1) / 2.0;
        const double onLine = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        EXPECT_NEAR(y, onLine, 2.0) << "square at " << x;
    }
    // The line spans the runs, from the shortest pendulum to the longest.
    EXPECT_NEAR(x0, (boxes.front().left + boxes.front().right - 1) / 2.0, 1.0);
    EXPECT_NEAR(x1, (boxes.back().left + boxes.back().right - 1) / 2.0, 1.0);

    // The error bars: vertical lines through each square, the bar of T^2 (2 T u) as many times
    // longer as the period is.
    std::vector<int> barLengths;
    const std::vector<std::string>& calls = surface.Calls();
    bool black = false;  // the bars' pen, not the grid's
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].starts_with("SelectPen(")) {
            black = calls[i].ends_with(",0x000000)");
        }
        int ax = 0, ay = 0, bx = 0, by = 0;
        if (black && std::sscanf(calls[i].c_str(), "MoveTo(%d,%d)", &ax, &ay) == 2 &&
            std::sscanf(calls[i + 1].c_str(), "LineTo(%d,%d)", &bx, &by) == 2 && ax == bx &&
            by > ay) {
            for (const Box& box : boxes) {
                if ((box.left + box.right - 1) / 2 == ax && ay < box.top && by > box.bottom) {
                    barLengths.push_back(by - ay);
                }
            }
        }
    }
    ASSERT_EQ(barLengths.size(), 5u);
    EXPECT_NEAR(static_cast<double>(barLengths.back()) / barLengths.front(), std::sqrt(5.0), 0.15);

    // On paper the axes are lettered as large as the other plots' are there.
    RecordingSurface paper({0, 0, 3000, 2000});
    paper.printing = true;
    DisplayStyle printing;
    printing.printing = true;
    ASSERT_TRUE(DrawRunsPlot(paper, {0, 0, 3000, 2000}, printing, graph));
    int yTitle = 0;  // the font that reads upwards
    for (const std::string& call : paper.CallsStartingWith("SelectFont(")) {
        int height = 0, escapement = 0;
        std::sscanf(call.c_str(), "SelectFont(%d,%d", &height, &escapement);
        yTitle = escapement == 900 ? height : yTitle;
    }
    EXPECT_GT(yTitle, 60);
}

TEST(RunsPlotTest, NothingIsDrawnWithoutARunThatHasAValueAndAResult) {
    RunsGraph graph = Pendulums();
    for (RunPoint& run : graph.runs) {
        run.value.reset();
    }
    graph.fit = RunsFit::Of(graph.runs, RunsLaw::Square, Experiment::Pendulum, "m");
    RecordingSurface surface;
    EXPECT_FALSE(DrawRunsPlot(surface, {0, 0, 1000, 600}, DisplayStyle{}, graph));
    EXPECT_TRUE(surface.CallsStartingWith("Rectangle").empty());

    // A value of 0 has no place against 1/x: the other runs are drawn, no coordinate runs wild.
    graph = Pendulums();
    graph.runs[0].value = Measured{0.0, 0.0};
    graph.fit = RunsFit::Of(graph.runs, RunsLaw::Inverse, Experiment::Pendulum, "m");
    RecordingSurface inverse({0, 0, 1000, 600});
    ASSERT_TRUE(DrawRunsPlot(inverse, {0, 0, 1000, 600}, DisplayStyle{}, graph));
    for (const Box& box : Rectangles(inverse)) {
        EXPECT_GE(box.left, 0);
        EXPECT_LE(box.right, 1001);
    }
}

// The width of the pen each line, outline and mark of the drawing is made with, in call order.
std::vector<int> DrawnPenWidths(const RecordingSurface& surface) {
    std::vector<int> widths;
    int width = surface.CurrentPen().width;
    for (const std::string& call : surface.Calls()) {
        int style = 0;
        if (std::sscanf(call.c_str(), "SelectPen(%d,%d", &style, &width) == 2) {
            continue;
        }
        for (const char* drawing : {"LineTo(", "Polyline(", "Rectangle(", "Ellipse(", "Polygon("}) {
            if (call.starts_with(drawing)) {
                widths.push_back(width);
            }
        }
    }
    return widths;
}

// On paper every line of the graph (frame, grid, fitted line, squares, crosses, error bars) has a
// physical width, a unit of the screen's pens a dot of 150 to the inch: at a printer's 600 or
// 1200 dots per inch one device unit would be a hair. The screen's pens stay as they are.
TEST(RunsPlotTest, PrintedLinesHaveAWidthOnPaperAndTheScreensStayAsTheyAre) {
    RunsGraph graph = Pendulums();
    for (RunPoint& run : graph.runs) {
        run.resultUncertainty = 0.02;
    }
    graph.fit = RunsFit::Of(graph.runs, RunsLaw::Square, Experiment::Pendulum, "m");
    struct Case {
        bool printing;
        double dotsPerInch;
        int thin;  // the frame's, the grid's, the squares' and the bars' pen
        int wide;  // the fitted line's and the left-out run's cross
    };
    for (const Case& c : {Case{false, 96, 1, 2}, Case{false, 1200, 1, 2}, Case{true, 96, 1, 2},
                          Case{true, 300, 2, 4}, Case{true, 600, 4, 8}, Case{true, 1200, 8, 16}}) {
        SCOPED_TRACE(std::to_string(c.dotsPerInch) + (c.printing ? " dpi printing" : " dpi"));
        RecordingSurface surface({0, 0, 4000, 3000});
        surface.printing = c.printing;
        surface.dotsPerInch = c.dotsPerInch;
        DisplayStyle style;
        style.printing = c.printing;
        ASSERT_TRUE(DrawRunsPlot(surface, {0, 0, 4000, 3000}, style, graph));
        const std::vector<int> widths = DrawnPenWidths(surface);
        ASSERT_FALSE(widths.empty());
        EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), c.thin);
        EXPECT_EQ(*std::max_element(widths.begin(), widths.end()), c.wide);
        EXPECT_TRUE(std::all_of(widths.begin(), widths.end(),
                                [&](int width) { return width == c.thin || width == c.wide; }));
    }
}

}  // namespace
}  // namespace sonotime
