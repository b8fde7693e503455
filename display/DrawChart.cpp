#include "DrawChart.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "ChartZoom.h"
#include "DrawCrossingPlots.h"
#include "GateColors.h"
#include "NumberText.h"
#include "Plot.h"

namespace sonotime {
namespace {

constexpr Color SignalColor = GateColors::SignalA;
constexpr Color BandColor = GateColors::BandA;
// The lines through a chosen passage's entry and exit.
constexpr Color PassageColor = Rgb(0, 0, 0);

void AddSignal(Plot& plot, const EngineWindow& window) {
    plot.AddSeriesEven(window.count, window.startTime, window.period, window.values.data(),
                       StyleLines, 0, ElementDouble, 1, 1);
}

// One gate in the level-crossing chart: its threshold band, its signal and a mark at each of its
// crossings, in its colours.
void AddGate(Plot& plot, const EngineWindow& window, double threshold, double hysteresis,
             Color signalColor, Color bandColor) {
    // Half a period after the first value keeps the band lines inside the time range; a
    // line whose level lies outside the values' range is not drawn.
    const double x = window.startTime + window.period / 2.0;
    plot.AddAnnotation(x, threshold + hysteresis, AnnotHorizontal, bandColor);
    plot.AddAnnotation(x, threshold - hysteresis, AnnotHorizontal, bandColor);
    if (window.count > 0) {
        AddSignal(plot, window);
        plot.SetLastSeriesPen(1, signalColor);
    }
    if (window.markCount > 0) {
        plot.AddSeriesXY(window.markCount, window.markTimes.data(), window.markLevels.data(),
                         StyleTriangleUp, 0, ElementDouble, ElementDouble, 1, 1);
        plot.SetLastSeriesPen(1, signalColor);
    }
}

// The window as it is today: the live values, or the last of them.
void AddWindow(Plot& plot, const DisplaySnapshot& snapshot, bool levelCrossing, bool twoGates) {
    const EngineWindow& window = snapshot.chart;
    if (twoGates) {
        AddGate(plot, window, snapshot.threshold, snapshot.hysteresis, GateColors::SignalA,
                GateColors::BandA);
        AddGate(plot, snapshot.gateB.chart, snapshot.gateB.threshold, snapshot.gateB.hysteresis,
                GateColors::SignalB, GateColors::BandB);
    } else if (levelCrossing) {
        // Half a period after the first value keeps the band lines inside the time range; a
        // line whose level lies outside the values' range is not drawn.
        const double x = window.startTime + window.period / 2.0;
        plot.AddAnnotation(x, snapshot.threshold + snapshot.hysteresis, AnnotHorizontal, BandColor);
        plot.AddAnnotation(x, snapshot.threshold - snapshot.hysteresis, AnnotHorizontal, BandColor);
        if (window.count > 0) {
            AddSignal(plot, window);
        }
        plot.SetLastSeriesPen(1, SignalColor);
        if (window.markCount > 0) {
            plot.AddSeriesXY(window.markCount, window.markTimes.data(), window.markLevels.data(),
                             StyleTriangleUp, 0, ElementDouble, ElementDouble, 1, 1);
        }
    } else {
        AddSignal(plot, window);
        plot.SetLastSeriesPen(1, SignalColor);
    }
}

// The chosen passage: its row of the crossing tables.
struct ChosenPassage {
    int number = 0;
    double entry = 0.0;
    double exit = NAN;  // NaN: still in the beam, or not known
};

// The chosen passage's row of gate A's tables. With two gates the choice is a row of the gates
// table: the passage at gate A of that pair (none for an entry at B alone).
std::optional<ChosenPassage> ChosenOf(const ViewState& view, const DisplaySnapshot& snapshot) {
    const CrossingSnapshot& tables = snapshot.crossings;
    if (view.displayMode != DisplayMode::LevelCrossing || view.chosenRow < 0) {
        return std::nullopt;
    }
    int row = view.chosenRow;
    if (snapshot.gateB.shown) {
        const auto& pairs = snapshot.gateB.pairing.rows;
        if (static_cast<std::size_t>(row) >= pairs.size() ||
            !pairs[static_cast<std::size_t>(row)].timeA) {
            return std::nullopt;
        }
        const double entry = *pairs[static_cast<std::size_t>(row)].timeA;
        const auto entries = tables.EntryTimes();
        const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
        if (at == entries.end() || *at != entry) {
            return std::nullopt;
        }
        row = static_cast<int>(at - entries.begin());
    }
    if (row >= tables.rows) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(row);
    ChosenPassage chosen{view.chosenRow + 1, tables.entryTimes[index], NAN};
    if (row < tables.endedRows) {
        chosen.exit = tables.exitTimes[index];
    }
    if (!std::isfinite(chosen.entry)) {
        return std::nullopt;
    }
    return chosen;
}

// One gate's signal over `span`, from its kept values or the window's.
void FillColumns(SignalColumns& columns, const ReducedValues* kept, const EngineWindow& window,
                 TimeSpan span, std::int32_t width) {
    if (kept != nullptr) {
        columns.Fill(*kept, span, width);
    } else {
        columns.Fill(window, span, width);
    }
}

// Widens [low, high] to take in `level`.
void TakeIn(double level, double& low, double& high) {
    if (std::isfinite(level)) {
        low = std::min(low, level);
        high = std::max(high, level);
    }
}

// Marks at the crossings of the tables' passages inside `span`, at the threshold.
void AddMarks(Plot& plot, RunChart& run, const CrossingSnapshot& tables, TimeSpan span,
              double threshold, Color color) {
    run.markTimes.clear();
    run.markLevels.clear();
    const auto take = [&](std::span<const double> times) {
        const auto from = std::lower_bound(times.begin(), times.end(), span.start);
        for (auto time = from; time != times.end() && *time <= span.end; ++time) {
            run.markTimes.push_back(*time);
            run.markLevels.push_back(threshold);
        }
    };
    take(tables.EntryTimes());
    take(tables.ExitTimes());
    if (run.markTimes.empty()) {
        return;
    }
    plot.AddSeriesXY(static_cast<std::int32_t>(run.markTimes.size()), run.markTimes.data(),
                     run.markLevels.data(), StyleTriangleUp, 0, ElementDouble, ElementDouble, 1, 1);
    plot.SetLastSeriesPen(1, color);
}

// The signal of every gate over `span`, with the band of each, the marks of gate A's crossings
// and the chosen passage's entry and exit; the value axis takes in the bands.
void AddSpan(Plot& plot, RunChart& run, const DisplaySnapshot& snapshot, TimeSpan span,
             bool levelCrossing, bool twoGates, const std::optional<ChosenPassage>& chosen,
             const ReducedValues* keptA, const ReducedValues* keptB, std::int32_t width) {
    FillColumns(run.columnsA, keptA, snapshot.chart, span, width);
    double low = run.columnsA.Low();
    double high = run.columnsA.High();
    if (twoGates) {
        FillColumns(run.columnsB, keptB, snapshot.gateB.chart, span, width);
        TakeIn(run.columnsB.Low(), low, high);
        TakeIn(run.columnsB.High(), low, high);
    }
    const bool bands = levelCrossing || twoGates;
    if (bands) {
        const auto band = [&](double threshold, double hysteresis, Color color) {
            TakeIn(threshold + hysteresis, low, high);
            TakeIn(threshold - hysteresis, low, high);
            plot.AddAnnotation(span.start, threshold + hysteresis, AnnotHorizontal, color);
            plot.AddAnnotation(span.start, threshold - hysteresis, AnnotHorizontal, color);
        };
        band(snapshot.threshold, snapshot.hysteresis, GateColors::BandA);
        if (twoGates) {
            band(snapshot.gateB.threshold, snapshot.gateB.hysteresis, GateColors::BandB);
        }
    }
    if (chosen) {
        plot.AddAnnotation(chosen->entry, snapshot.threshold, AnnotVertical, PassageColor);
        if (std::isfinite(chosen->exit)) {
            plot.AddAnnotation(chosen->exit, snapshot.threshold, AnnotVertical, PassageColor);
        }
    }
    const auto signal = [&](const SignalColumns& columns, Color color) {
        plot.AddSeriesXY(columns.Count(), columns.Times(), columns.Levels(), StyleLines, 0,
                         ElementDouble, ElementDouble, 1, 1);
        plot.SetLastSeriesPen(1, color);
    };
    signal(run.columnsA, GateColors::SignalA);
    if (twoGates) {
        signal(run.columnsB, GateColors::SignalB);
    }
    if (levelCrossing) {
        AddMarks(plot, run, snapshot.crossings, span, snapshot.threshold, GateColors::SignalA);
    }
    if (!(low <= high)) {
        low = -1.0;
        high = 1.0;
    }
    // A little room above and below, so that the highest and lowest lines stay off the frame.
    const double room = high > low ? (high - low) * 0.05 : std::max(std::fabs(high) * 0.1, 0.01);
    plot.SetRanges(span.start, span.end, low - room, high + room);
}

// "passage 7: dark time 0.022000 s" beside the passage's entry, at the top of the plot.
void WriteDarkTime(DrawingSurface& surface, const Plot& plot, const ChosenPassage& chosen) {
    std::string text = "passage " + std::to_string(chosen.number) + ": ";
    text += std::isfinite(chosen.exit)
                ? "dark time " + FormatFixed(chosen.exit - chosen.entry, 0, 6) + " s"
                : std::string("no exit");
    const Rect area = plot.plotRect;
    const std::int32_t x = std::clamp(plot.DataToDeviceX(chosen.entry) + 4, area.left, area.right);
    surface.SetTextColor(PassageColor);
    surface.SetBkMode(BackgroundMode::Transparent);
    surface.DrawText(text, Rect{x, area.top + 2, area.right, area.bottom}, TextLeft);
}

// The chart at the span the view asks for; without `run` always the window.
Rect DrawChartOf(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
                 const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points,
                 RunChart* run) {
    const bool levelCrossing = view.displayMode == DisplayMode::LevelCrossing;
    surface.DrawEdge(frame, style.edge);
    Rect plotRect{frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 3};
    // Both gates' signals in either chart.
    const bool twoGates = view.displayMode != DisplayMode::Meter && snapshot.gateB.shown;
    // With two gates the gates table takes the place of the crossing plots.
    if (levelCrossing && !twoGates && (view.showTimeDifferences || view.showObjectSpeed)) {
        const std::int32_t bottom = plotRect.bottom;
        plotRect.bottom = (plotRect.top + plotRect.bottom) / 2 - 1;
        const Rect lower{plotRect.left, plotRect.bottom + 2, plotRect.right, bottom};
        // A repaint of the chart alone, between two crossings, leaves the plots as they are.
        if (surface.GetClipBox().Meets(lower)) {
            DrawCrossingPlots(surface, lower, style, view, snapshot.crossings, points);
        }
    }

    // The run's kept values when they are held, else the window's; both gates from the same.
    const ReducedValues* keptA =
        run != nullptr && run->gateA != nullptr && SpanOf(*run->gateA).Length() > 0 ? run->gateA
                                                                                    : nullptr;
    const ReducedValues* keptB = keptA != nullptr && twoGates ? run->gateB : nullptr;
    if (twoGates && keptA != nullptr && (keptB == nullptr || SpanOf(*keptB).Length() <= 0)) {
        keptA = nullptr;
        keptB = nullptr;
    }
    const TimeSpan whole = keptA != nullptr ? SpanOf(*keptA) : SpanOf(snapshot.chart);
    const double period = keptA != nullptr ? keptA->SamplePeriod() : snapshot.chart.period;
    const std::optional<ChosenPassage> chosen =
        run != nullptr ? ChosenOf(view, snapshot) : std::nullopt;
    std::optional<TimeSpan> span;
    if (run == nullptr) {
        // The window, as the view without a run chart shows it.
    } else if (chosen) {
        span = ChartZoom::AroundPassage(chosen->entry, chosen->exit, period);
    } else if (view.chartSpan == ChartSpan::WholeRun) {
        span = whole;
    } else if (view.chartSpan == ChartSpan::Range) {
        span = ChartZoom::Inside({view.chartStart, view.chartEnd}, whole);
    }
    if (span && !(span->Length() > 0)) {
        span.reset();
    }

    Plot plot(&surface, plotRect);
    if (span) {
        AddSpan(plot, *run, snapshot, *span, levelCrossing, twoGates, chosen, keptA, keptB,
                std::max<std::int32_t>(plotRect.Width(), 1));
    } else {
        AddWindow(plot, snapshot, levelCrossing, twoGates);
    }
    std::string valueTitle =
        snapshot.processingMode == ProcessingMode::FmDemodulation ? "Frequency[Hz]" : "Amplitude";
    if (twoGates) {
        valueTitle += " (gate A blue, gate B green)";
    }
    plot.SetAxisTitles("time [s]", valueTitle);
    ApplyDisplayPlotSettings(plot, style);
    const bool drawn = plot.Render() != 0;
    if (run != nullptr) {
        run->shown = {};
        if (drawn) {
            const Rect area{plot.DataToDeviceX(plot.xMin), plot.DataToDeviceY(plot.yMax),
                            plot.DataToDeviceX(plot.xMax), plot.DataToDeviceY(plot.yMin)};
            run->shown = {true,  plotRect, plot.plotRect, area, {plot.xMin, plot.xMax},
                          whole, period};
        }
    }
    if (drawn && span && chosen) {
        WriteDarkTime(surface, plot, *chosen);
    }
    return plotRect;
}

}  // namespace

Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points) {
    return DrawChartOf(surface, frame, style, view, snapshot, points, nullptr);
}

Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points,
               RunChart& run) {
    return DrawChartOf(surface, frame, style, view, snapshot, points, &run);
}

}  // namespace sonotime
