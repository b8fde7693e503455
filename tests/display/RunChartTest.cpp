#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "ChartZoom.h"
#include "DisplayFixture.h"
#include "GatePassages.h"
#include "SignalColumns.h"

namespace sonotime {
namespace {

constexpr double Period = 0.001;
constexpr double Discarded = MeasurementEngine::DiscardedValues;

// A run of `seconds` whose beam is blocked (0.5) from k + `from` s to k + `to` s of every second
// k (k + 0.5 s to k + 0.6 s unless told) and free (0) otherwise, with one value of 0.9 at
// `spikeAt` s: the values' time is the engine's clock, from 0 at the first stored value.
ReducedValues KeptRun(double seconds, double spikeAt, bool raw = false, double sign = 1.0,
                      double from = 0.5, double to = 0.6) {
    ReducedValues kept;
    const auto count =
        static_cast<std::int64_t>(seconds / Period) + MeasurementEngine::DiscardedValues;
    kept.Start(raw, Period, count);
    std::vector<double> values;
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = (static_cast<double>(i) - Discarded) * Period;
        const double inSecond = t - std::floor(t);
        double value = inSecond >= from && inSecond < to ? 0.5 : 0.0;
        if (std::fabs(t - spikeAt) < Period / 2) {
            value = 0.9;
        }
        // Raw values are samples: the store reads them back with its sign.
        values.push_back(raw ? std::round(value * sign * 32767) / 32768 : value);
    }
    kept.Append(values);
    kept.Finish();
    kept.SetRawSign(sign);
    return kept;
}

// The smallest and largest value with a time in [from, to), one by one; `times` holds every
// stored value's time.
void ScanRange(const ReducedValues& kept, const std::vector<double>& times, double from, double to,
               double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    const auto first = std::lower_bound(times.begin(), times.end(), from);
    for (auto time = first; time != times.end() && *time < to; ++time) {
        const double value =
            kept.Value(MeasurementEngine::DiscardedValues + (time - times.begin()));
        low = std::min(low, value);
        high = std::max(high, value);
    }
}

// Wide spans give every column the range of its values, read from the blocks' ranges, for
// either amplitude sign of raw samples; a single value of a spike is never lost between
// columns. Narrow spans give the values themselves and one beyond each end.
TEST(SignalColumnsTest, ColumnsHoldTheRangeOfTheirValuesAndDeepZoomTheValues) {
    struct Case {
        bool raw;
        double sign;
        TimeSpan span;
        int columns;
    };
    const Case cases[] = {
        {false, 1.0, {0.0, 20.0}, 300},  // the whole run: 67 values a column
        {true, 1.0, {0.0, 20.0}, 300},
        {true, -1.0, {0.0, 20.0}, 300},   // a block's range negated and swapped
        {false, 1.0, {9.7, 10.6}, 37},    // a span that begins and ends inside blocks
        {true, -1.0, {10.0, 10.3}, 100},  // 300 values for 100 columns
    };
    for (const Case& c : cases) {
        const ReducedValues kept = KeptRun(20.0, 10.2345, c.raw, c.sign);
        std::vector<double> times;
        kept.ForEachClock(0, kept.Count() - MeasurementEngine::DiscardedValues,
                          [&](std::int64_t, double clock) { times.push_back(clock); });
        SignalColumns columns;
        columns.Fill(kept, c.span, c.columns);
        ASSERT_FALSE(columns.ValuesThemselves());
        ASSERT_EQ(columns.Count() % 2, 0);
        const double width = c.span.Length() / c.columns;
        int spikes = 0;
        for (int k = 0; k < columns.Count(); k += 2) {
            const double time = columns.Times()[k];
            ASSERT_EQ(columns.Times()[k + 1], time);
            const double column = std::floor((time - c.span.start) / width);
            double low = 0;
            double high = 0;
            ScanRange(kept, times, c.span.start + width * column,
                      c.span.start + width * (column + 1), low, high);
            const auto [first, second] = std::minmax(columns.Levels()[k], columns.Levels()[k + 1]);
            EXPECT_EQ(first, low) << time;
            EXPECT_EQ(second, high) << time;
            spikes += std::fabs(high) > 0.8 || std::fabs(low) > 0.8;
        }
        EXPECT_EQ(spikes, 1) << c.span.start;
    }

    // 0.05 s is 51 values: themselves, from the one before 10.5 s to the one after 10.55 s.
    const ReducedValues kept = KeptRun(20.0, 10.2345);
    SignalColumns deep;
    deep.Fill(kept, {10.5, 10.55}, 400);
    ASSERT_TRUE(deep.ValuesThemselves());
    ASSERT_GE(deep.Count(), 52);  // 10.55 s may fall a rounding either side of a value
    ASSERT_LE(deep.Count(), 53);
    EXPECT_LT(deep.Times()[0], 10.5);
    EXPECT_GT(deep.Times()[deep.Count() - 1], 10.55);
    for (int k = 0; k < deep.Count(); ++k) {
        EXPECT_EQ(deep.Levels()[k], deep.Times()[k] >= 10.5 - 1e-9 ? 0.5 : 0.0) << k;
    }
}

TEST(ChartZoomTest, ZoomKeepsTheInstantUnderThePointerAndStaysInsideTheRun) {
    const TimeSpan whole{0.0, 100.0};
    // Zooming in by 2 about 30 s of [20, 60]: 30 s stays a quarter of the way across.
    EXPECT_EQ(ChartZoom::Zoomed({20, 60}, whole, 0.5, 30, Period), (TimeSpan{25, 45}));
    // Out past the run's ends: the whole run, never more.
    EXPECT_EQ(ChartZoom::Zoomed({20, 60}, whole, 4.0, 30, Period), whole);
    // Out near the start: moved inside, its length kept.
    EXPECT_EQ(ChartZoom::Zoomed({0, 10}, whole, 2.0, 5, Period), (TimeSpan{0, 20}));
    // In no further than a few values.
    EXPECT_NEAR(ChartZoom::Zoomed({50, 50.001}, whole, 0.1, 50, Period).Length(),
                ChartZoom::FewestPeriods * Period, 1e-12);
    // Panning stops at either end.
    EXPECT_EQ(ChartZoom::Panned({80, 90}, whole, 25), (TimeSpan{90, 100}));
    EXPECT_EQ(ChartZoom::Panned({5, 15}, whole, -25), (TimeSpan{0, 10}));
}

class RunChartTest : public DisplayFixture {
  protected:
    RunChartTest() : kept(KeptRun(100.0, 50.0)) {
        AddValues(1000);         // the engine's window: the first second
        SetCrossings(100, 100);  // entries at k + 0.5 s, exits at k + 0.6 s, as the values
        engine.threshold = 0.25;
        engine.hysteresis = 0.05;
        painter.SetRunValues(&kept, nullptr);
    }

    static ViewState Zoomed(double start, double end) {
        ViewState view = LevelCrossing(false, false, false);
        view.chartSpan = ChartSpan::Range;
        view.chartStart = start;
        view.chartEnd = end;
        return view;
    }

    // The numbers written along the time axis: the texts below the plot's data area.
    std::vector<double> TimeAxisNumbers() const {
        std::vector<double> numbers;
        const Rect area = painter.ChartShown().area;
        for (const std::string& call : Calls("TextOut(")) {
            int x = 0;
            int y = 0;
            char text[64] = {};
            double number = 0;
            if (std::sscanf(call.c_str(), "TextOut(%d,%d,\"%63[^\"]", &x, &y, text) == 3 &&
                y >= area.bottom && std::sscanf(text, "%lf", &number) == 1) {
                numbers.push_back(number);
            }
        }
        return numbers;
    }

    // Where the lines drawn with pen `pen` cross the axes' frame from side to side: the y of
    // those across it (`across`), or the x of those from its bottom to its top.
    std::vector<int> FrameLines(const std::string& pen, bool across) const {
        std::vector<int> places;
        const Rect box = painter.ChartShown().box;
        const auto& calls = surface.Calls();
        bool selected = false;
        for (std::size_t k = 0; k + 1 < calls.size(); ++k) {
            if (calls[k].rfind("SelectPen(", 0) == 0) {
                selected = calls[k] == pen;
            }
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!selected || std::sscanf(calls[k].c_str(), "MoveTo(%d,%d)", &x1, &y1) != 2 ||
                std::sscanf(calls[k + 1].c_str(), "LineTo(%d,%d)", &x2, &y2) != 2) {
                continue;
            }
            if (across && y1 == y2 && x1 == box.left && x2 == box.right) {
                places.push_back(y1);
            } else if (!across && x1 == x2 && y1 == box.bottom && y2 == box.top) {
                places.push_back(x1);
            }
        }
        return places;
    }

    // The apex of every triangle mark drawn with pen `pen`.
    std::vector<Point> MarkApexes(const std::string& pen) const {
        std::vector<Point> apexes;
        bool selected = false;
        for (const std::string& call : surface.Calls()) {
            if (call.rfind("SelectPen(", 0) == 0) {
                selected = call == pen;
            }
            int x = 0;
            int y = 0;
            if (selected && std::sscanf(call.c_str(), "Polygon(%*d,%*d)(%d,%d)", &x, &y) == 2) {
                apexes.push_back({x, y});
            }
        }
        return apexes;
    }

    // Whether a text holding `text` was written with DrawText.
    bool Written(const std::string& text) const {
        for (const std::string& call : Calls("DrawText(")) {
            if (call.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    int DeviceX(double time) const {
        const RunChart::Shown& shown = painter.ChartShown();
        return shown.area.left + static_cast<int>((time - shown.span.start) / shown.span.Length() *
                                                  shown.area.Width());
    }

    ReducedValues kept;
};

// The time axis is numbered across the span asked for, and the band is drawn at its levels
// even where the signal in the span lies far below it.
TEST_F(RunChartTest, ZoomedChartNumbersItsSpanAndKeepsTheBand) {
    for (const TimeSpan span : {TimeSpan{40.0, 60.0}, TimeSpan{70.0, 70.3}, TimeSpan{0.0, 99.0}}) {
        ASSERT_TRUE(Paint(Zoomed(span.start, span.end), Rect{0, 0, 1000, 600}));
        EXPECT_EQ(painter.ChartShown().span, span);
        const std::vector<double> numbers = TimeAxisNumbers();
        ASSERT_GE(numbers.size(), 3u) << span.start;
        for (const double number : numbers) {
            EXPECT_GE(number, span.start) << span.start;
            EXPECT_LE(number, span.end) << span.start;
        }
        // 70 to 70.3 s: the beam is free throughout; the band's two lines are still there,
        // the upper one higher on the screen.
        const std::vector<int> band = FrameLines("SelectPen(0,1,0x0000FF)", true);
        ASSERT_EQ(band.size(), 2u) << span.start;
        EXPECT_LT(band[0], band[1]);
    }
}

// Whole run spans every kept value; following live is the engine's window, as before any zoom.
TEST_F(RunChartTest, WholeRunAndFollowLiveSpanTheRunAndTheWindow) {
    ViewState view = LevelCrossing(false, false, false);
    view.chartSpan = ChartSpan::WholeRun;
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    EXPECT_EQ(painter.ChartShown().span, SpanOf(kept));
    EXPECT_NEAR(painter.ChartShown().span.end, 100.0, 2 * Period);

    view.chartSpan = ChartSpan::FollowLive;
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    EngineWindow window;
    engine.GetHistoryWindow(engine.fillCount, window);
    EXPECT_NEAR(painter.ChartShown().span.start, SpanOf(window).start, 1e-9);
    EXPECT_NEAR(painter.ChartShown().span.end, SpanOf(window).end, 1e-9);
}

// A chosen passage far beyond the engine's window is drawn from the run's values: lines at its
// entry and exit, its dark time beside them. Leaving the choice returns to the window.
TEST_F(RunChartTest, ChosenPassageShowsItsEntryExitAndDarkTime) {
    ViewState view = Zoomed(10.0, 20.0);
    view.chosenRow = 79;  // passage N = 79, entered at 79.5 s, left at 79.6 s
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    const TimeSpan span = painter.ChartShown().span;
    EXPECT_LT(span.start, 79.5);
    EXPECT_GT(span.end, 79.6);
    EXPECT_LT(span.Length(), 1.0);
    const std::vector<int> lines = FrameLines("SelectPen(0,1,0x000000)", false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0], DeviceX(79.5), 1);
    EXPECT_NEAR(lines[1], DeviceX(79.6), 1);
    bool written = false;
    for (const std::string& call : Calls("DrawText(")) {
        written = written || call.find("\"passage 79: dark time 0.100000 s\"") != std::string::npos;
    }
    EXPECT_TRUE(written);

    view.chosenRow = -1;
    ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
    EXPECT_EQ(painter.ChartShown().span, (TimeSpan{10.0, 20.0}));
    EXPECT_TRUE(FrameLines("SelectPen(0,1,0x000000)", false).empty());
}

// A passage without an exit is drawn from its entry up to the next entry (its exit lost in a gap)
// or to the end of the sound (the newest, still in the beam), a line at its entry alone.
TEST_F(RunChartTest, APassageWithoutAnExitIsDrawnUpToTheNextEntryOrTheSoundsEnd) {
    engine.fallingTimes[30] = MeasurementEngine::NoValue;
    engine.fallingCount = 99;
    struct Case {
        int row;
        double end;
    };
    for (const Case c : {Case{30, 31.5}, Case{99, SpanOf(kept).end}}) {
        ViewState view = LevelCrossing(false, false, false);
        view.chosenRow = c.row;
        ASSERT_TRUE(Paint(view, Rect{0, 0, 1000, 600}));
        const TimeSpan span = painter.ChartShown().span;
        EXPECT_LT(span.start, c.row + 0.5) << c.row;
        EXPECT_NEAR(span.end, c.end, 1e-9) << c.row;
        const std::vector<int> lines = FrameLines("SelectPen(0,1,0x000000)", false);
        ASSERT_EQ(lines.size(), 1u) << c.row;
        EXPECT_NEAR(lines[0], DeviceX(c.row + 0.5), 1);
        EXPECT_TRUE(Written("\"passage " + std::to_string(c.row) + ": no exit\"")) << c.row;
    }
}

// A run with two gates: gate B is blocked from k + 0.8 s to k + 0.85 s, entered 0.3 s after
// gate A, and the pairs are chosen in the gates table.
class TwoGateChartTest : public RunChartTest {
  protected:
    TwoGateChartTest() : keptB(KeptRun(100.0, 50.0, false, 1.0, 0.8, 0.85)) {
        engineB.SetSamplePeriod(Period);
        engineB.threshold = 0.3;
        engineB.hysteresis = 0.02;
        for (int i = 0; i < 1000; ++i) {
            engineB.AddValue(0.0);
        }
        painter.SetSecondGate(&engineB, &passages);
        painter.SetRunValues(&kept, &keptB);
    }

    // Gate A's passages as the fixture's tables, gate B's at `entriesB` with `exitsB`.
    void Passages(const std::vector<double>& entriesB, const std::vector<double>& exitsB) {
        std::vector<double> entriesA;
        std::vector<double> exitsA;
        for (int k = 0; k < 100; ++k) {
            entriesA.push_back(k + 0.5);
            exitsA.push_back(k + 0.6);
        }
        passages.Fill(entriesA, exitsA, entriesB, exitsB);
    }

    static ViewState Chosen(int row) {
        ViewState view = LevelCrossing(false, false, false);
        view.chosenRow = row;
        return view;
    }

    static constexpr const char* SignalPenA = "SelectPen(0,1,0xFF0000)";
    static constexpr const char* SignalPenB = "SelectPen(0,1,0x008C00)";
    static constexpr const char* BandPenA = "SelectPen(0,1,0x0000FF)";
    static constexpr const char* BandPenB = "SelectPen(0,1,0xC800C8)";

    MeasurementEngine engineB{1000};
    GatePassages passages;
    ReducedValues keptB;
};

// A chosen pair shows both gates' signals over both passages: lines through the four instants,
// gate B's marked in its colour, each gate's dark time and the time between the entries; a
// passage at gate B still in the beam at the end of the sound is drawn up to that end, its
// entry alone marked, with "no exit". A lone entry at gate B shows that passage alone.
TEST_F(TwoGateChartTest, AChosenPairShowsBothGatesPassages) {
    std::vector<double> entriesB;
    std::vector<double> exitsB;
    for (int k = 0; k < 100; ++k) {
        entriesB.push_back(k + 0.8);
        exitsB.push_back(k + 0.85);
    }
    struct Case {
        std::string name;
        int row;
        std::vector<double> lines;   // the instants the black lines go through
        std::vector<double> marksB;  // gate B's marked instants
        std::vector<std::string> texts;
        bool toSoundEnd;
    };
    const Case cases[] = {
        {"a pair",
         41,
         {41.5, 41.6, 41.8, 41.85},
         {41.8, 41.85},
         {"\"passage 41: tAB 0.300000 s\"", "\"gate A: dark time 0.100000 s\"",
          "\"gate B: dark time 0.050000 s\""},
         false},
        {"gate B in the beam at the end",
         99,
         {99.5, 99.6, 99.8},
         {99.8},
         {"\"passage 99: tAB 0.300000 s\"", "\"gate A: dark time 0.100000 s\"",
          "\"gate B: no exit\""},
         true},
        {"gate B alone",
         100,
         {99.92, 99.95},
         {99.92, 99.95},
         {"\"gate B: dark time 0.030000 s\""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> entries = entriesB;
        std::vector<double> exits = exitsB;
        if (c.toSoundEnd) {
            exits.pop_back();
        } else {
            entries.push_back(99.92);
            exits.push_back(99.95);
        }
        Passages(entries, exits);
        ASSERT_TRUE(Paint(Chosen(c.row), Rect{0, 0, 1000, 600}));
        const TimeSpan span = painter.ChartShown().span;
        EXPECT_LT(span.start, c.lines.front());
        if (c.toSoundEnd) {
            EXPECT_NEAR(span.end, SpanOf(keptB).end, 1e-9);
        } else {
            EXPECT_GT(span.end, c.lines.back());
            EXPECT_LT(span.Length(), 1.0);
        }
        EXPECT_TRUE(Logged(SignalPenB)) << "gate B's signal";
        const std::vector<int> lines = FrameLines("SelectPen(0,1,0x000000)", false);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_NEAR(lines[k], DeviceX(c.lines[k]), 1) << k;
        }
        const std::vector<Point> marks = MarkApexes(SignalPenB);
        ASSERT_EQ(marks.size(), c.marksB.size());
        for (std::size_t k = 0; k < marks.size(); ++k) {
            EXPECT_NEAR(marks[k].x, DeviceX(c.marksB[k]), 1) << k;
        }
        for (const std::string& text : c.texts) {
            EXPECT_TRUE(Written(text)) << text;
        }
        EXPECT_EQ(Written("gate A:"), c.row < 100);
    }
}

// A zoomed span of a two-gate run marks the crossings of both gates inside it, each gate's in
// its colour at its own threshold (half-way between its band's lines): the exit of a passage
// entered before the span too, and every crossing after an exit that was lost, whether in gate
// A's tables or in gate B's log. A passage still in the beam has its entry alone marked.
TEST_F(TwoGateChartTest, AZoomedSpanMarksBothGatesCrossingsEachAtItsThreshold) {
    constexpr double Lost = MeasurementEngine::NoValue;
    struct Case {
        std::string name;
        int lostA;   // the passage whose exit gate A lost, -1 none
        int lostB;   // the same at gate B
        int exitsB;  // gate B's passages with an exit; the rest are in the beam
        std::vector<double> marksA;
        std::vector<double> marksB;
    };
    const Case cases[] = {
        {"every exit",
         -1,
         -1,
         43,
         {40.6, 41.5, 41.6, 42.5, 42.6},
         {40.8, 40.85, 41.8, 41.85, 42.8, 42.85}},
        {"an exit lost at each gate",
         41,
         41,
         43,
         {40.6, 41.5, 42.5, 42.6},
         {40.8, 40.85, 41.8, 42.8, 42.85}},
        {"gate B's newest passage in the beam",
         -1,
         -1,
         42,
         {40.6, 41.5, 41.6, 42.5, 42.6},
         {40.8, 40.85, 41.8, 41.85, 42.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCrossings(100, 100);
        if (c.lostA >= 0) {
            engine.fallingTimes[c.lostA] = Lost;
        }
        std::vector<double> entriesB;
        std::vector<double> exitsB;
        for (int k = 0; k < 43; ++k) {
            entriesB.push_back(k + 0.8);
            if (k < c.exitsB) {
                exitsB.push_back(k == c.lostB ? Lost : k + 0.85);
            }
        }
        Passages(entriesB, exitsB);
        ASSERT_TRUE(Paint(Zoomed(40.55, 42.9), Rect{0, 0, 1000, 600}));
        for (const auto& [signal, band, times] : {std::tuple{SignalPenA, BandPenA, c.marksA},
                                                  std::tuple{SignalPenB, BandPenB, c.marksB}}) {
            const std::vector<int> lines = FrameLines(band, true);
            ASSERT_EQ(lines.size(), 2u) << band;
            const std::vector<Point> marks = MarkApexes(signal);
            ASSERT_EQ(marks.size(), times.size()) << signal;
            for (std::size_t k = 0; k < marks.size(); ++k) {
                EXPECT_NEAR(marks[k].x, DeviceX(times[k]), 1) << signal << ' ' << k;
                EXPECT_NEAR(marks[k].y, (lines[0] + lines[1]) / 2.0, 1) << signal << ' ' << k;
            }
        }
    }
}

}  // namespace
}  // namespace sonotime
