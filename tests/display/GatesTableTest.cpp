#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "DrawGatesTable.h"
#include "GatePassages.h"

namespace sonotime {
namespace {

// Four rows: A to B, B to A with its exit at A lost, an entry at A alone, and A to B again.
GatePairing Sample() {
    const std::vector<double> entriesA{1.0, 3.55, 5.0, 7.0};
    const std::vector<double> exitsA{1.05, MeasurementEngine::NoValue, 5.04, 7.05};
    const std::vector<double> entriesB{1.5, 3.0, 7.4};
    const std::vector<double> exitsB{1.525, 3.04, 7.42};
    return GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, 0.05, 0.5);
}

class GatesTableTest : public DisplayFixture {
  protected:
    Rect Draw(const ViewState& view, Rect rect) {
        surface = RecordingSurface(rect);
        surface.textWidthFollowsFont = true;
        return DrawGatesTable(surface, rect, EdgeForm::Sunken, view, Sample());
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const std::string& call : Calls("DrawText(\"")) {
            texts.push_back(call.substr(10, call.find('"', 10) - 10));
        }
        return texts;
    }
};

TEST_F(GatesTableTest, TheViewsColumnChoiceSetsTheColumns) {
    struct Case {
        ViewState view;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {LevelCrossing(true, false, false), {"tA[s]", "tB[s]", "dir."}},
        {LevelCrossing(false, true, false), {"tAB[s]", "dir."}},
        {LevelCrossing(false, false, true), {"vA[m/s]", "vB[m/s]", "vAB[m/s]", "a[m/s²]", "dir."}},
        {LevelCrossing(true, true, true),
         {"tA[s]", "tB[s]", "tAB[s]", "vA[m/s]", "vB[m/s]", "vAB[m/s]", "a[m/s²]", "dir."}},
    };
    for (const Case& c : cases) {
        Draw(c.view, Rect{0, 0, 1000, 500});
        const std::vector<std::string> texts = Texts();
        ASSERT_GE(texts.size(), c.titles.size());
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.titles.size()),
                  c.titles);
    }
    // Without a column there is no table: the chart keeps the whole rectangle.
    EXPECT_EQ(Draw(LevelCrossing(false, false, false), Rect{0, 0, 1000, 500}),
              (Rect{0, 0, 1000, 500}));
    EXPECT_TRUE(Calls("DrawText").empty());
}

TEST_F(GatesTableTest, RowsShowEachPairOrLoneEntryWithBlankCellsForMissingValues) {
    const Rect above = Draw(LevelCrossing(true, true, true), Rect{0, 0, 1000, 500});
    EXPECT_EQ(above, (Rect{0, 0, 1000, 500 - 200 - 3})) << "the table takes the lower 40 %";
    const std::vector<std::string> texts = Texts();
    const std::vector<std::string> values(texts.begin() + 8, texts.end());
    EXPECT_EQ(values, (std::vector<std::string>{
                          "1.0000", "1.5000", "0.5000", "1.000", "2.000", "1.000", "2.051", "A→B",
                          "3.5500", "3.0000", "0.5500", "1.250", "0.909", "B→A",  // vA, a: lost
                          "5.0000", "1.250",  "",                                 // A alone
                          "7.0000", "7.4000", "0.4000", "1.000", "2.500", "1.250", "3.896", "A→B",
                      }));
    // Gate A's titles in its signal's colour, gate B's in its own.
    const std::vector<std::string> colours = Calls("SetTextColor");
    EXPECT_EQ(colours[0], "SetTextColor(0xFF0000)");
    EXPECT_EQ(colours[1], "SetTextColor(0x008C00)");
}

TEST_F(GatesTableTest, OnlyTheNewestRowsThatFitAreShownTheNewestAtTheBottom) {
    // 100 units high: a table of 40, rows of 19 (the recording surface's text is 16 high), so
    // the title row and the newest row.
    Draw(LevelCrossing(false, true, false), Rect{0, 0, 600, 100});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"tAB[s]", "dir.", "0.4000", "A→B"}));
}

// A click finds the row drawn under it, and the chosen row lies on its highlight.
TEST_F(GatesTableTest, APointOfTheTableMapsBackToTheRowDrawnThere) {
    ViewState view = LevelCrossing(false, true, false);
    view.chosenRow = 3;
    surface = RecordingSurface(Rect{0, 0, 600, 100});
    surface.textWidthFollowsFont = true;
    TableRows shown;
    DrawGatesTable(surface, Rect{0, 0, 600, 100}, EdgeForm::Sunken, view, Sample(), true, &shown);
    ASSERT_EQ(shown.first, 3);
    ASSERT_EQ(shown.count, 1);
    const auto fills = Calls("FillSolidRect");
    ASSERT_EQ(fills.size(), 1u);
    // FillSolidRect(left,top,right,bottom,colour): the point inside it is row 3, above it none.
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(
        std::sscanf(fills[0].c_str(), "FillSolidRect(%d,%d,%d,%d", &left, &top, &right, &bottom),
        4);
    EXPECT_EQ(shown.RowAt((left + right) / 2, (top + bottom) / 2), 3);
    EXPECT_EQ(shown.RowAt((left + right) / 2, top - 1), -1);  // the title row
    EXPECT_EQ(shown.RowAt(left - 1, (top + bottom) / 2), -1);
}

TEST_F(GatesTableTest, ATableWhosePassagesWereNotAllKeptSaysSoOnItsLastLine) {
    surface = RecordingSurface(Rect{0, 0, 600, 200});
    DrawGatesTable(surface, Rect{0, 0, 600, 200}, EdgeForm::Sunken,
                   LevelCrossing(false, true, false), Sample(), false);
    // A table of 80: the title row, two rows (an entry alone, with blank cells) and the note.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "tAB[s]", "dir.", "", "0.4000", "A→B",
                           "Passages after the last row are not paired: more came in than the "
                           "run can keep."}));
}

TEST_F(GatesTableTest, EveryValueFitsItsCellOnSmallAndLargeScreens) {
    for (const Rect rect : {Rect{0, 0, 1018, 640}, Rect{0, 0, 1914, 950}, Rect{0, 0, 640, 400}}) {
        SCOPED_TRACE(rect.Width());
        Draw(LevelCrossing(true, true, true), rect);
        // The probe's font and back, then the table's.
        const std::vector<std::string> fonts = Calls("SelectFont");
        ASSERT_EQ(fonts.size(), 4u);
        const std::string font = fonts[2];
        const int height = std::stoi(font.substr(11));
        EXPECT_GE(height, 16) << "readable lettering";
        const int cellWidth = rect.Width() / 8;
        // A time of hours with four decimals fits, as do the titles.
        const int widest = static_cast<int>(std::string("9999.9999").size()) * height / 2;
        EXPECT_LE(widest, cellWidth);
        EXPECT_LE(static_cast<int>(std::string("vAB[m/s]").size()) * height / 2, cellWidth);
    }
}

TEST_F(GatesTableTest, APaintWithTwoGatesShowsBothSignalsAndTheGatesTable) {
    MeasurementEngine engineB(1000);
    engineB.SetSamplePeriod(0.001);
    engineB.threshold = 0.3;
    engineB.hysteresis = 0.02;
    GatePassages passages;
    passages.Start();
    AddValues(50);
    for (int i = 0; i < 50; ++i) {
        engineB.AddValue(0.2);
    }
    SetCrossings(2, 2);
    engineB.risingTimes[0] = 0.9;
    engineB.fallingTimes[0] = 0.95;
    engineB.risingCount = engineB.fallingCount = 1;
    passages.Take(engine, engineB);
    painter.SetSecondGate(&engineB, &passages);

    const ViewState view = LevelCrossing(true, true, true);
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    EXPECT_TRUE(Logged("SelectPen(0,1,0x008C00)")) << "gate B's signal in its colour";
    EXPECT_FALSE(Calls("DrawText(\"tAB[s]\"").empty());
    EXPECT_TRUE(Calls("DrawText(\"t[s]\"").empty()) << "no crossing table of gate A alone";
    EXPECT_EQ(Calls("DrawText(\"A→B\"").size(), 1u);
    EXPECT_EQ(Calls("DrawText(\"0.4000\"").size(), 1u);  // 0.5 to 0.9

    // The chart alone shows both gates' signals too, without the gates table.
    ViewState chartView = view;
    chartView.displayMode = DisplayMode::Chart;
    ASSERT_TRUE(Paint(chartView, Rect{0, 0, 1000, 600}));
    EXPECT_TRUE(Logged("SelectPen(0,1,0x008C00)")) << "gate B's signal in the chart";
    EXPECT_TRUE(Calls("DrawText(\"tAB[s]\"").empty());

    // Running, a repaint between two passages covers the chart alone; once a passage came in at
    // gate B, the whole view.
    settings.running = true;
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    const Rect chart = painter.AreaChangedByNewValues(view, Rect{0, 0, 1000, 600});
    EXPECT_LT(chart.bottom, 600 - 240);
    engineB.risingTimes[1] = 1.9;
    engineB.risingCount = 2;
    passages.Take(engine, engineB);
    EXPECT_EQ(painter.AreaChangedByNewValues(view, Rect{0, 0, 1000, 600}), (Rect{0, 0, 1000, 600}));

    // A run with one gate ends the passages' use: gate A's crossing table is back.
    passages.EndUse();
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    EXPECT_FALSE(Calls("DrawText(\"t[s]\"").empty());
}

}  // namespace
}  // namespace sonotime
