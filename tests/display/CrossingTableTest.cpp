#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "DisplayFixture.h"
#include "DrawCrossingTable.h"

namespace sonotime {
namespace {

// The recording surface measures "999X999" as 7 x 8 = 56 wide and 16 high in every font.
constexpr int CellWidth = 56;
constexpr int TextHeight = 16;

class CrossingTableTest : public DisplayFixture {
  protected:
    Rect Draw(const ViewState& view, Rect rect, EdgeForm edge = EdgeForm::Sunken,
              bool widthFollowsFont = false, TableRows* shown = nullptr) {
        surface = RecordingSurface(rect);
        surface.textWidthFollowsFont = widthFollowsFont;
        CrossingSnapshot tables;
        tables.CopyFrom(engine);
        return DrawCrossingTable(surface, rect, edge, view, tables, shown);
    }
};

TEST_F(CrossingTableTest, FontHeightGrowsAsColumnsAreSwitchedOff) {
    struct Case {
        ViewState view;
        int width;
        const char* font;
    };
    const Case cases[] = {
        {LevelCrossing(true, true, true), 800, "SelectFont(33,0,0,Arial)"},
        {LevelCrossing(true, false, true), 800, "SelectFont(44,0,0,Arial)"},
        {LevelCrossing(false, true, false), 800, "SelectFont(55,0,0,Arial)"},
        {LevelCrossing(true, true, true), 500, "SelectFont(24,0,0,Arial)"},  // smallest
    };
    for (const Case& c : cases) {
        Draw(c.view, Rect{0, 0, c.width, 400});
        EXPECT_EQ(Calls("SelectFont").front(), c.font) << c.width;
    }
}

TEST_F(CrossingTableTest, ShowsTheNewestRowsThatFitBelowTheTitles) {
    // 100 units high: rows = 100 / 16 - 1 = 5 with a row height of 20, so the title row and
    // the newest four instants.
    SetCrossings(10, 10);
    const Rect left = Draw(LevelCrossing(true, false, false), Rect{0, 0, 800, 100});
    const int x0 = 800 - CellWidth;
    EXPECT_EQ(left, (Rect{0, 0, x0 - 3, 100}));
    EXPECT_EQ(Calls("DrawText"), (std::vector<std::string>{
                                     "DrawText(\"t[s]\",743,3,799,23,1)",
                                     "DrawText(\"6.5000\",744,20,800,40,2)",
                                     "DrawText(\"7.5000\",744,40,800,60,2)",
                                     "DrawText(\"8.5000\",744,60,800,80,2)",
                                     "DrawText(\"9.5000\",744,80,800,100,2)",
                                 }));
    // The table's frame first, then the title cell, then one edge per value.
    const auto edges = Calls("DrawEdge");
    ASSERT_EQ(edges.size(), 6u);
    EXPECT_EQ(edges[0], "DrawEdge(744,0,800,100,Sunken)");
    EXPECT_EQ(edges[1], "DrawEdge(743,3,799,23,Sunken)");
}

// Scrolled, the table shows the rows from the view's first row on; a first row past the last page
// shows the last page, and following shows the newest.
TEST_F(CrossingTableTest, ScrolledTheTableShowsRowsFromItsFirstRow) {
    SetCrossings(10, 10);
    struct Case {
        int firstRow;
        int shownFirst;
        const char* firstText;
    };
    const Case cases[] = {
        {0, 0, "DrawText(\"0.5000\",744,20,800,40,2)"},
        {3, 3, "DrawText(\"3.5000\",744,20,800,40,2)"},
        {9, 6, "DrawText(\"6.5000\",744,20,800,40,2)"},
        {TableRows::FollowNewest, 6, "DrawText(\"6.5000\",744,20,800,40,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstRow);
        ViewState view = LevelCrossing(true, false, false);
        view.tableFirstRow = c.firstRow;
        TableRows shown;
        Draw(view, Rect{0, 0, 800, 100}, EdgeForm::Sunken, false, &shown);
        const auto texts = Calls("DrawText");
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[1], c.firstText);
        EXPECT_EQ(shown.first, c.shownFirst);
        EXPECT_EQ(shown.count, 4);
        EXPECT_EQ(shown.total, 10);
        EXPECT_EQ(shown.ShowsNewest(), c.shownFirst == 6);
    }
}

// The chosen passage's row lies on a light background under its texts, a passage left out is
// struck through over them, and a point of the table maps back to the row drawn there.
TEST_F(CrossingTableTest, TheChosenRowIsHighlightedARowLeftOutStruckThrough) {
    SetCrossings(10, 10);
    ViewState view = LevelCrossing(true, false, false);
    view.chosenRow = 7;
    view.leftOutRows = {2, 8};
    TableRows shown;
    Draw(view, Rect{0, 0, 800, 100}, EdgeForm::Sunken, false, &shown);
    const std::vector<std::string> calls = surface.Calls();
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto fill = at("FillSolidRect(744,40,800,60,0xFFD7BE)");
    ASSERT_LT(fill, std::ssize(calls));
    EXPECT_LT(fill, at("DrawText(\"7.5000\",744,40,800,60,2)"));
    EXPECT_EQ(Calls("FillSolidRect").size(), 1u);
    const auto strike = at("MoveTo(746,70)");
    ASSERT_LT(strike, std::ssize(calls));
    EXPECT_GT(strike, at("DrawText(\"8.5000\",744,60,800,80,2)"));
    EXPECT_EQ(calls[strike + 1], "LineTo(798,70)");
    EXPECT_EQ(Calls("MoveTo").size(), 1u);  // row 2 is not shown

    const struct {
        int x, y, row;
    } points[] = {{750, 25, 6}, {799, 99, 9}, {750, 10, -1}, {700, 45, -1}, {800, 45, -1}};
    for (const auto& p : points) {
        EXPECT_EQ(shown.RowAt(p.x, p.y), p.row) << p.x << "," << p.y;
    }
}

TEST_F(CrossingTableTest, MissingValuesLeaveBlankCellsWithoutEdges) {
    // Passage 1 has no speed (a lost exit); passage 3 is still in the beam, and as the newest
    // row it has no interval either.
    SetCrossings(4, 3);
    engine.speeds[1] = std::numeric_limits<double>::quiet_NaN();
    engine.speeds[2] = std::numeric_limits<double>::infinity();
    Draw(LevelCrossing(true, true, true), Rect{0, 0, 800, 200});
    const int x0 = 800 - 3 * CellWidth;
    const int rowHeight = 200 / (200 / TextHeight - 1);  // 18
    auto cell = [&](int column, int row) {
        return std::to_string(x0 + column * CellWidth) + ',' + std::to_string(row * rowHeight) +
               ',' + std::to_string(x0 + (column + 1) * CellWidth) + ',' +
               std::to_string((row + 1) * rowHeight);
    };
    EXPECT_TRUE(Logged("DrawText(\" 0.250\"," + cell(2, 1) + ",2)"));
    EXPECT_TRUE(Logged("DrawEdge(" + cell(2, 1) + ",Sunken)"));
    for (int row : {2, 3, 4}) {
        EXPECT_FALSE(Logged("DrawEdge(" + cell(2, row) + ",Sunken)")) << row;
    }
    EXPECT_TRUE(Logged("DrawEdge(" + cell(1, 3) + ",Sunken)"));
    EXPECT_FALSE(Logged("DrawEdge(" + cell(1, 4) + ",Sunken)"));
    EXPECT_TRUE(Logged("DrawEdge(" + cell(0, 4) + ",Sunken)"));
    // Three titles, four times, three intervals, one speed.
    EXPECT_EQ(Calls("DrawText").size(), 3u + 4u + 3u + 1u);
    for (const std::string& call : Calls("DrawText")) {
        EXPECT_EQ(call.find("nan"), std::string::npos) << call;
        EXPECT_EQ(call.find("inf"), std::string::npos) << call;
    }
}

// Crossings entered at `start`, start + 1.25 s, ... each with its interval and a speed.
void SetLongCrossings(MeasurementEngine& engine, int count, double start) {
    for (int i = 0; i < count; ++i) {
        engine.risingTimes[i] = start + 1.25 * i;
        engine.risingIntervals[i] = 1.25;
        engine.speeds[i] = 0.25;
        engine.fallingTimes[i] = start + 1.25 * i + 0.1;
    }
    engine.risingCount = count;
    engine.fallingCount = count;
}

TEST_F(CrossingTableTest, TimesOfHundredSecondsAndMoreAreDrawnWholeInASmallerFont) {
    // 800 wide with three columns: font 33, so a character of 8 * 33 / 16 = 16 and a cell of
    // 7 * 16 = 112; "611.5677" needs 8 characters of at most 14, which font 29 gives.
    SetLongCrossings(engine, 4, 611.5677 - 1.25 * 3);
    Draw(LevelCrossing(true, true, true), Rect{0, 0, 800, 200}, EdgeForm::Sunken, true);
    const auto& calls = surface.Calls();
    const auto drawn = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.starts_with("DrawText(\"611.5677\",");
    });
    ASSERT_NE(drawn, calls.end());
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(drawn->c_str(), "DrawText(\"611.5677\",%d,%d,%d,%d", &left, &top, &right,
                          &bottom),
              4);
    EXPECT_EQ(right - left, 112);  // the cells keep the layout of the normal font
    const auto font =
        std::find_if(std::make_reverse_iterator(drawn), calls.rend(),
                     [](const std::string& call) { return call.starts_with("SelectFont("); });
    ASSERT_NE(font, calls.rend());
    int height = 0;
    ASSERT_EQ(std::sscanf(font->c_str(), "SelectFont(%d,", &height), 1);
    auto extent = [](int fontHeight) { return 8 * (8 * fontHeight / 16); };
    EXPECT_LE(extent(height), right - left);  // the widest value fits its cell
    EXPECT_GT(extent(height + 1), right - left) << "no smaller than it has to be";
    // Titles and values all in that font, and the normal font back afterwards.
    EXPECT_EQ(Calls("SelectFont").size(), 1u + (33u - 29u) + 1u);
    EXPECT_EQ(height, 29);
    EXPECT_EQ(surface.CurrentFont(), Font{});
}

TEST_F(CrossingTableTest, TimesBelowHundredSecondsCostNoExtraMeasuring) {
    // A 60-second run: every value fits by the probe's measure, so the table selects its font
    // once, measures the probe alone and draws every value in that font.
    SetLongCrossings(engine, 8, 50.1234);
    engine.speeds[3] = 999.5;
    Draw(LevelCrossing(true, true, true), Rect{0, 0, 800, 200});
    EXPECT_EQ(Calls("SelectFont"),
              (std::vector<std::string>{"SelectFont(33,0,0,Arial)", "SelectFont(16,0,400,Swiss)"}));
    EXPECT_EQ(Calls("GetTextExtent"), (std::vector<std::string>{"GetTextExtent(\"999X999\")"}));
    EXPECT_TRUE(Logged("DrawText(\"58.8734\",632,144,688,162,2)"));
    EXPECT_TRUE(Logged("DrawText(\"999.500\",744,72,800,90,2)"));
}

TEST_F(CrossingTableTest, LowViewShowsTheTitleRowOnly) {
    SetCrossings(3, 3);
    Draw(LevelCrossing(true, true, true), Rect{0, 0, 800, 3 * TextHeight - 1});
    EXPECT_EQ(Calls("DrawText").size(), 3u);
}

TEST_F(CrossingTableTest, WithoutColumnsTheTableIsAnEmptyFrameAtTheRightBorder) {
    SetCrossings(3, 3);
    const Rect left = Draw(LevelCrossing(false, false, false), Rect{10, 20, 800, 400});
    EXPECT_EQ(Calls("DrawEdge"), (std::vector<std::string>{"DrawEdge(800,20,800,400,Sunken)"}));
    EXPECT_TRUE(Calls("DrawText").empty());
    EXPECT_EQ(left, (Rect{10, 20, 797, 400}));
}

}  // namespace
}  // namespace sonotime
