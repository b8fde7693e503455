#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "DisplayFixture.h"
#include "DrawFirstSight.h"
#include "PrintBox.h"

namespace sonotime {
namespace {

using DrawDisplayTest = DisplayFixture;

// The labels of the crossing plots: right-aligned texts left of the table, whose cells start
// at `tableLeft`.
std::vector<std::string> MeanLabels(const RecordingSurface& surface, int tableLeft) {
    std::vector<std::string> labels;
    for (const std::string& call : surface.CallsStartingWith("DrawText(")) {
        const auto rect = call.find("\",") + 2;
        const int left = std::stoi(call.substr(rect));
        if (call.ends_with(",2)") && left < tableLeft) {
            labels.push_back(call);
        }
    }
    return labels;
}

TEST_F(DrawDisplayTest, EmptyHistoryDrawsNothingAnywhere) {
    SetCrossings(3, 3);
    for (DisplayMode mode : {DisplayMode::Meter, DisplayMode::Chart, DisplayMode::LevelCrossing}) {
        ViewState view = LevelCrossing(true, true, true);
        view.displayMode = mode;
        for (bool printing : {false, true}) {
            EXPECT_FALSE(Paint(view, Rect{0, 0, 800, 600}, printing));
            EXPECT_TRUE(surface.Calls().empty());
        }
    }
}

TEST_F(DrawDisplayTest, FirstSightSaysHowToStartTryAndFindHelpInTheMiddle) {
    surface = RecordingSurface(Rect{0, 0, 800, 600});
    DrawFirstSight(surface, Rect{0, 0, 800, 600});
    EXPECT_EQ(Calls("FillSolidRect").front(), "FillSolidRect(0,0,800,600,0xFFFFFF)");
    const std::vector<std::string> lines = Calls("DrawText(");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Start in the Measuremet menu"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("--source demo"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("File > Open"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Sonotime Help (F1)"), std::string::npos) << lines[2];
    // Centred: the first line starts as far below the top as the last ends above the bottom.
    const auto top = [](const std::string& call) {
        int left = 0;
        int top = 0;
        std::sscanf(call.c_str() + call.find("\",") + 2, "%d,%d", &left, &top);
        return top;
    };
    const int step = top(lines[1]) - top(lines[0]);
    EXPECT_GT(step, 0);
    EXPECT_NEAR(top(lines[0]), 600 - (top(lines[2]) + step), 1);
}

TEST(PrintBoxTest, TakesFiveSixthsOfTheWidthAndAtMostThreeQuartersOfItAsHeight) {
    EXPECT_EQ(PrintBox(Rect{0, 0, 4800, 6600}), (Rect{400, 1800, 4400, 4800}));
    EXPECT_EQ(PrintBox(Rect{0, 0, 6600, 4800}), (Rect{550, 400, 6050, 4400}));
    // A page of a very fine resolution must not overflow.
    EXPECT_EQ(PrintBox(Rect{0, 0, 600000000, 600000000}),
              (Rect{50000000, 112500000, 550000000, 487500000}));
}

TEST_F(DrawDisplayTest, PrinterGetsTheCentredBoxAndFlatEdges) {
    AddValues(100);
    ViewState meter;
    meter.displayMode = DisplayMode::Meter;
    ASSERT_TRUE(Paint(meter, Rect{0, 0, 4800, 6600}, true));
    EXPECT_EQ(printRect, (Rect{400, 1800, 4400, 4800}));
    EXPECT_EQ(Calls("DrawEdge"), (std::vector<std::string>{"DrawEdge(400,1800,4400,4800,Flat)"}));

    SetCrossings(3, 3);
    ASSERT_TRUE(Paint(LevelCrossing(true, true, true), Rect{0, 0, 6600, 4800}, true));
    EXPECT_EQ(printRect, (Rect{550, 400, 6050, 4400}));
    for (const std::string& edge : Calls("DrawEdge")) {
        EXPECT_TRUE(edge.ends_with(",Flat)")) << edge;
    }
}

TEST_F(DrawDisplayTest, ScreenClearsTheRepaintedAreaAndDrawsSunkenEdges) {
    AddValues(100);
    ASSERT_TRUE(Paint(ViewState{}, Rect{0, 0, 800, 600}));
    EXPECT_EQ(Calls("FillSolidRect").front(), "FillSolidRect(0,0,800,600,0xFFFFFF)");
    EXPECT_EQ(Calls("DrawEdge").front(), "DrawEdge(0,0,800,600,Sunken)");
}

TEST_F(DrawDisplayTest, PartialRepaintLaysOutFromTheWholeClientRectangle) {
    AddValues(500);
    SetCrossings(6, 5);
    settings.running = true;  // the chart clips to its plot area and restores the clip box
    const ViewState view = LevelCrossing(true, true, true);
    ASSERT_TRUE(Paint(view, Rect{0, 0, 800, 600}));
    std::vector<std::string> whole = surface.Calls();
    // An area that meets the chart, the plots and the table.
    ASSERT_TRUE(Paint(view, Rect{0, 0, 800, 600}, false, Rect{300, 200, 700, 400}));
    std::vector<std::string> part = surface.Calls();
    // Only the area that is cleared, and the clip box read back, differ.
    auto drawing = [](std::vector<std::string> calls) {
        std::erase_if(calls, [](const std::string& call) {
            return call.starts_with("FillSolidRect") || call.starts_with("GetClipBox") ||
                   call.starts_with("SelectClipRect(0,0,800,600)") ||
                   call.starts_with("SelectClipRect(300,200,700,400)");
        });
        return calls;
    };
    EXPECT_TRUE(Logged("FillSolidRect(300,200,700,400,0xFFFFFF)"));
    EXPECT_EQ(drawing(part), drawing(whole));
}

TEST_F(DrawDisplayTest, BetweenCrossingsACaptureRepaintDrawsTheChartAlone) {
    AddValues(500);
    SetCrossings(6, 5);
    settings.running = true;
    const ViewState view = LevelCrossing(true, true, true);
    const Rect client{0, 0, 800, 600};
    // Nothing is known of the screen before its first whole paint.
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), client);
    ASSERT_TRUE(Paint(view, client));
    ASSERT_FALSE(Calls("DrawText(\"1.0000\"").empty());  // a time difference in the table
    ASSERT_FALSE(Calls("Rectangle").empty());            // the plots' points

    // The chart's plot area: the upper half of the frame left of the table (2 x 56 + 56 wide).
    const Rect chart = painter.AreaChangedByNewValues(view, client);
    EXPECT_EQ(chart, (Rect{3, 3, 800 - 3 * 56 - 3 - 3, 299}));
    AddValues(100);
    ASSERT_TRUE(Paint(view, client, false, chart));
    EXPECT_TRUE(Calls("DrawText(\"1.0000\"").empty());  // no table
    EXPECT_TRUE(Calls("Rectangle").empty());            // no plots
    EXPECT_FALSE(Calls("Polyline").empty());            // the signal
    EXPECT_FALSE(painter.RestOfScreenIsStale());
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), chart);

    // What changes the table or the plots, or what else the chart area relies on, brings back
    // the whole client area.
    ViewState fewerColumns = view;
    fewerColumns.showObjectSpeed = false;
    EXPECT_EQ(painter.AreaChangedByNewValues(fewerColumns, client), client);
    EXPECT_EQ(painter.AreaChangedByNewValues(view, Rect{0, 0, 800, 500}), (Rect{0, 0, 800, 500}));
    engine.speeds[4] = MeasurementEngine::NoValue;
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), client);
    engine.speeds[4] = 0.25;
    settings.running = false;
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), client);
    settings.running = true;
    SetCrossings(7, 5);
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), client);

    // A crossing that arrives after the request: the chart alone is drawn with it, and the
    // painter asks for the rest.
    SetCrossings(6, 5);
    ASSERT_EQ(painter.AreaChangedByNewValues(view, client), chart);
    SetCrossings(6, 6);
    ASSERT_TRUE(Paint(view, client, false, chart));
    EXPECT_TRUE(painter.RestOfScreenIsStale());
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), client);
    ASSERT_TRUE(Paint(view, client));
    EXPECT_FALSE(painter.RestOfScreenIsStale());
    EXPECT_EQ(painter.AreaChangedByNewValues(view, client), chart);
}

TEST_F(DrawDisplayTest, CrossingPlotsShareTheLowerHalfOfTheChartFrame) {
    AddValues(100);
    SetCrossings(3, 3);
    // With dt and v on, the table is 2 x 56 wide.
    const int chartRight = 800 - 2 * 56 - 3;
    ASSERT_TRUE(Paint(LevelCrossing(false, true, true), Rect{0, 0, 800, 600}));
    EXPECT_EQ(Calls("DrawEdge").back(),
              "DrawEdge(0,0," + std::to_string(chartRight) + ",600,Sunken)");
    // Plot rectangle (3, 3, right - 3, 597): the chart ends at (3 + 597) / 2 - 1 = 299 and the
    // lower rectangle runs from 301 to 597, split at (3 + right - 3) / 2 - 1.
    const int split = (3 + chartRight - 3) / 2 - 1;
    const auto labels = MeanLabels(surface, chartRight);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "DrawText(\"mean 1 s\",3,301," + std::to_string(split) + ",597,2)");
    EXPECT_EQ(labels[1], "DrawText(\"mean 0.25 m/s\"," + std::to_string(split + 2) + ",301," +
                             std::to_string(chartRight - 3) + ",597,2)");

    // One plot alone takes the whole lower rectangle.
    ASSERT_TRUE(Paint(LevelCrossing(false, false, true), Rect{0, 0, 800, 600}));
    EXPECT_EQ(MeanLabels(surface, 800 - 56),
              (std::vector<std::string>{"DrawText(\"mean 0.25 m/s\",3,301," +
                                        std::to_string(800 - 56 - 3 - 3) + ",597,2)"}));
}

TEST_F(DrawDisplayTest, MeanLabelNeedsAnInterval) {
    AddValues(100);
    for (int rising : {0, 1}) {
        SetCrossings(rising, rising);
        ASSERT_TRUE(Paint(LevelCrossing(false, true, true), Rect{0, 0, 800, 600}));
        EXPECT_TRUE(MeanLabels(surface, 800 - 2 * 56).empty()) << rising;
    }
}

TEST_F(DrawDisplayTest, MissingSpeedsStayOutOfTheSpeedPlotAndItsMean) {
    AddValues(100);
    SetCrossings(5, 5);
    engine.speeds[0] = 0.5;
    engine.speeds[1] = std::numeric_limits<double>::quiet_NaN();
    engine.speeds[2] = 1.0;
    engine.speeds[3] = std::numeric_limits<double>::infinity();
    engine.speeds[4] = 100.0;  // the newest passage's speed waits for its interval
    ASSERT_TRUE(Paint(LevelCrossing(false, false, true), Rect{0, 0, 800, 600}));
    const auto labels = MeanLabels(surface, 800 - 56);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(labels[0].starts_with("DrawText(\"mean 0.75 m/s\",")) << labels[0];
    // Two squares, one per speed that has a value; the plot draws no other rectangle.
    EXPECT_EQ(Calls("Rectangle(").size(), 2u);
}

TEST_F(DrawDisplayTest, APassageLeftOutIsNoSquareAndStaysOutOfTheMean) {
    AddValues(100);
    SetCrossings(5, 5);
    const double speeds[] = {0.5, 1.0, 1.5, 9.0};
    std::copy(std::begin(speeds), std::end(speeds), engine.speeds.begin());
    ViewState view = LevelCrossing(false, false, true);
    view.leftOutRows = {3};
    ASSERT_TRUE(Paint(view, Rect{0, 0, 800, 600}));
    const auto labels = MeanLabels(surface, 800 - 56);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_TRUE(labels[0].starts_with("DrawText(\"mean 1 m/s\",")) << labels[0];
    EXPECT_EQ(Calls("Rectangle(").size(), 3u);  // the passage left out is a cross
}

TEST_F(DrawDisplayTest, ThePlotsShowEveryPassageOfAnEngineThatKeepsThemAll) {
    AddValues(100);
    engine.KeepEveryPassage(true);
    for (int i = 0; i < 500; ++i) {
        engine.earlierPassages.Add(i - 499.5, 1.0, i - 499.4, 0.25);
    }
    SetCrossings(MeasurementEngine::MaxCrossings, MeasurementEngine::MaxCrossings);
    ASSERT_TRUE(Paint(LevelCrossing(false, false, true), Rect{0, 0, 800, 600}));
    // A square per speed, but the newest, whose interval is still to come.
    EXPECT_EQ(Calls("Rectangle(").size(), 500u + MeasurementEngine::MaxCrossings - 1);
}

TEST_F(DrawDisplayTest, ChartShowsNeitherBandNorMarksAndNamesFrequencies) {
    AddValues(1000, 0.2);  // 0.200 to 0.206: the band from 0.202 to 0.204 lies inside
    engine.threshold = 0.203;
    engine.hysteresis = 0.001;
    SetCrossings(3, 3);
    ASSERT_TRUE(Paint(ViewState{}, Rect{0, 0, 800, 600}));
    EXPECT_TRUE(Calls("SelectPen(0,1,0x0000FF)").empty());

    settings.processingMode = ProcessingMode::FmDemodulation;
    ASSERT_TRUE(Paint(ViewState{}, Rect{0, 0, 800, 600}));
    bool frequencyTitle = false;
    for (const std::string& call : Calls("TextOut")) {
        frequencyTitle = frequencyTitle || call.find("\"Frequency[Hz]\"") != std::string::npos;
    }
    EXPECT_TRUE(frequencyTitle);

    // In the level-crossing display the band lines are red.
    ASSERT_TRUE(Paint(LevelCrossing(false, false, false), Rect{0, 0, 800, 600}));
    EXPECT_EQ(Calls("SelectPen(0,1,0x0000FF)").size(), 2u);
}

TEST_F(DrawDisplayTest, MeterFontFollowsTheTextLengthOrTheHeight) {
    struct Case {
        double value;
        Rect rect;
        const char* text;
        int fontHeight;
    };
    const Case cases[] = {
        {1.23456, {0, 0, 700, 600}, " 1.2346", 200},        // 7 characters: 2 x 700 / 7
        {-9.9999, {0, 0, 700, 600}, "-9.9999", 200},        // 7 characters
        {123.5, {0, 0, 800, 600}, "123.5000", 200},         // 8 characters: 2 x 800 / 8
        {0.5, {0, 0, 1400, 100}, " 0.5000", 96},            // height 100 - 4
        {-12345.0, {0, 0, 1100, 600}, "-12345.0000", 200},  // 11 characters
    };
    ViewState meter;
    meter.displayMode = DisplayMode::Meter;
    for (const Case& c : cases) {
        engine.Reset();
        AddValues(0);
        for (int i = 0; i < 10; ++i) {
            engine.AddValue(c.value);
        }
        ASSERT_TRUE(Paint(meter, c.rect));
        EXPECT_EQ(Calls("SelectFont").front(),
                  "SelectFont(" + std::to_string(c.fontHeight) + ",0,0,Arial)")
            << c.text;
        const std::string rect = std::to_string(c.rect.left) + ',' + std::to_string(c.rect.top) +
                                 ',' + std::to_string(c.rect.right) + ',' +
                                 std::to_string(c.rect.bottom);
        EXPECT_TRUE(Logged(std::string("DrawText(\"") + c.text + "\"," + rect + ",37)")) << c.text;
        // The frame is drawn over the text.
        EXPECT_EQ(surface.Calls().end()[-2], "DrawEdge(" + rect + ",Sunken)");
    }
}

}  // namespace
}  // namespace sonotime
