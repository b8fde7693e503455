#include "DrawChart.h"

#include "DrawCrossingPlots.h"
#include "Plot.h"

namespace sonotime {
namespace {

constexpr Color SignalColor = Rgb(0, 0, 255);
constexpr Color BandColor = Rgb(255, 0, 0);

void AddSignal(Plot& plot, const EngineWindow& window) {
    plot.AddSeriesEven(window.count, window.startTime, window.period, window.values.data(),
                       StyleLines, 0, ElementDouble, 1, 1);
}

}  // namespace

Rect DrawChart(DrawingSurface& surface, const Rect& frame, const DisplayStyle& style,
               const ViewState& view, const DisplaySnapshot& snapshot, CrossingPlotPoints& points) {
    const bool levelCrossing = view.displayMode == DisplayMode::LevelCrossing;
    surface.DrawEdge(frame, style.edge);
    Rect plotRect{frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 3};
    if (levelCrossing && (view.showTimeDifferences || view.showObjectSpeed)) {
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
    if (levelCrossing) {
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
    plot.SetAxisTitles("time [s]", snapshot.processingMode == ProcessingMode::FmDemodulation
                                       ? "Frequency[Hz]"
                                       : "Amplitude");
    ApplyDisplayPlotSettings(plot, style);
    plot.Render();
    return plotRect;
}

}  // namespace sonotime
