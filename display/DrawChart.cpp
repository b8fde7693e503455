#include "DrawChart.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "ChartZoom.h"
#include "ChosenPassages.h"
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

// Marks at the entries and exits inside `span` of a gate's passages, at its threshold: entry k
// and exit k belong to passage k, entries ascend, and an exit that is missing (NaN, or beyond the
// exits) is left out. Exit k lies between entry k and entry k + 1, so the passage entered last
// before the span is the only earlier one whose exit can lie inside it.
void AddMarks(Plot& plot, RunChart::Marks& marks, std::span<const double> entries,
              std::span<const double> exits, TimeSpan span, double threshold, Color color) {
    marks.times.clear();
    marks.levels.clear();
    const auto take = [&](double time) {
        if (time >= span.start && time <= span.end) {
            marks.times.push_back(time);
            marks.levels.push_back(threshold);
        }
    };
    const auto inSpan = std::lower_bound(entries.begin(), entries.end(), span.start);
    std::size_t k = static_cast<std::size_t>(inSpan - entries.begin());
    for (k = k > 0 ? k - 1 : 0; k < entries.size() && entries[k] <= span.end; ++k) {
        take(entries[k]);
        if (k < exits.size()) {
            take(exits[k]);
        }
    }
    if (marks.times.empty()) {
        return;
    }
    plot.AddSeriesXY(static_cast<std::int32_t>(marks.times.size()), marks.times.data(),
                     marks.levels.data(), StyleTriangleUp, 0, ElementDouble, ElementDouble, 1, 1);
    plot.SetLastSeriesPen(1, color);
}

// The signal of every gate over `span`, with the band of each and, in the level-crossing
// display, the marks of each gate's crossings; the value axis takes in the bands.
void AddSpan(Plot& plot, RunChart& run, const DisplaySnapshot& snapshot, TimeSpan span,
             bool levelCrossing, bool twoGates, const std::optional<ChosenPassages>& chosen,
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
    // Lines through the chosen passages' entries and exits, each at its gate's threshold so
    // that it lies inside the value axis.
    const auto lines = [&](const std::optional<GatePassage>& passage, double threshold) {
        if (!passage) {
            return;
        }
        plot.AddAnnotation(passage->entry, threshold, AnnotVertical, PassageColor);
        if (passage->HasExit()) {
            plot.AddAnnotation(passage->exit, threshold, AnnotVertical, PassageColor);
        }
    };
    if (chosen) {
        lines(chosen->a, snapshot.threshold);
        lines(chosen->b, snapshot.gateB.threshold);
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
        AddMarks(plot, run.marksA, snapshot.crossings.EntryTimes(), snapshot.crossings.ExitTimes(),
                 span, snapshot.threshold, GateColors::SignalA);
        if (twoGates) {
            AddMarks(plot, run.marksB, snapshot.gateB.entryTimes, snapshot.gateB.exitTimes, span,
                     snapshot.gateB.threshold, GateColors::SignalB);
        }
    }
    if (!(low <= high)) {
        low = -1.0;
        high = 1.0;
    }
    // A little room above and below, so that the highest and lowest lines stay off the frame.
    const double room = high > low ? (high - low) * 0.05 : std::max(std::fabs(high) * 0.1, 0.01);
    plot.SetRanges(span.start, span.end, low - room, high + room);
}

// "dark time 0.022000 s", or "no exit" for a passage still in the beam or whose exit was lost.
std::string DarkTimeText(const GatePassage& passage) {
    return passage.HasExit() ? "dark time " + FormatFixed(passage.exit - passage.entry, 0, 6) + " s"
                             : std::string("no exit");
}

// `text` in line `line` from the top of the plot, beside the line at `time`: to its right, or
// to its left where the plot's right edge would cut it.
void WriteBeside(DrawingSurface& surface, const Plot& plot, const std::string& text, double time,
                 int line) {
    const Rect area = plot.plotRect;
    const Size extent = surface.GetTextExtent(text);
    const std::int32_t at = plot.DataToDeviceX(time);
    const std::int32_t top = area.top + 2 + line * extent.cy;
    std::int32_t left = std::clamp(at + 4, area.left, area.right);
    if (left + extent.cx > area.right) {
        left = std::max(area.left, at - 4 - extent.cx);
    }
    surface.DrawText(text, Rect{left, top, area.right, area.bottom}, TextLeft);
}

// Beside the chosen passage's entry at the top of the plot: "passage 7: dark time 0.022000 s".
// With two gates the row's number and the time between the entries of a pair come first, then
// each gate's dark time beside its own entry: "passage 3: tAB 0.400000 s", "gate A: dark time
// 0.020000 s", "gate B: no exit".
void WriteDarkTimes(DrawingSurface& surface, const Plot& plot, const ChosenPassages& chosen) {
    surface.SetTextColor(PassageColor);
    surface.SetBkMode(BackgroundMode::Transparent);
    std::string heading = "passage " + std::to_string(chosen.number);
    if (!chosen.twoGates) {
        WriteBeside(surface, plot, heading + ": " + DarkTimeText(*chosen.a), chosen.a->entry, 0);
        return;
    }
    const double first =
        std::min(chosen.a ? chosen.a->entry : INFINITY, chosen.b ? chosen.b->entry : INFINITY);
    if (chosen.timeAB) {
        heading += ": tAB " + FormatFixed(*chosen.timeAB, 0, 6) + " s";
    }
    WriteBeside(surface, plot, heading, first, 0);
    if (chosen.a) {
        WriteBeside(surface, plot, "gate A: " + DarkTimeText(*chosen.a), chosen.a->entry, 1);
    }
    if (chosen.b) {
        WriteBeside(surface, plot, "gate B: " + DarkTimeText(*chosen.b), chosen.b->entry, 2);
    }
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
    const std::optional<ChosenPassages> chosen =
        run != nullptr ? ChosenPassages::Of(view, snapshot) : std::nullopt;
    std::optional<TimeSpan> span;
    if (run == nullptr) {
        // The window, as the view without a run chart shows it.
    } else if (chosen) {
        span = chosen->Span(whole.end, period);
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
        WriteDarkTimes(surface, plot, *chosen);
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
