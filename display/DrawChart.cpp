#include "DrawChart.h"

#include <string>

#include "DrawCrossingPlots.h"
#include "GateColors.h"
#include "Plot.h"

namespace sonotime {
namespace {

constexpr Color SignalColor = GateColors::SignalA;
constexpr Color BandColor = GateColors::BandA;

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

}  // namespace

Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points) {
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

    const EngineWindow& window = snapshot.chart;
    Plot plot(&surface, plotRect);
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
    std::string valueTitle =
        snapshot.processingMode == ProcessingMode::FmDemodulation ? "Frequency[Hz]" : "Amplitude";
    if (twoGates) {
        valueTitle += " (gate A blue, gate B green)";
    }
    plot.SetAxisTitles("time [s]", valueTitle);
    ApplyDisplayPlotSettings(plot, style);
    plot.Render();
    return plotRect;
}

}  // namespace sonotime
