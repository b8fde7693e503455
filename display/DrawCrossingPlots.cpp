/*
 * Plots the intervals and speeds of the recorded passages against their entry times, each plot
 * with its mean as text. DrawCrossingPlots divides the area and calls DrawCrossingPlot once for
 * each quantity shown. Both calls fill the same caller-owned buffers, which works because a plot
 * is rendered before the next one begins.
 */
#include "DrawCrossingPlots.h"

#include <cmath>

#include "MarkedRow.h"
#include "NumberText.h"
#include "Plot.h"

namespace sonotime {
namespace {

void DrawCrossingPlot(DrawingSurface& surface, const Rect& rect, const DisplayStyle& style,
                      const ViewState& view, const CrossingSnapshot& tables, const double* yValues,
                      const char* yTitle, const char* unit, CrossingPlotPoints& points) {
    // One point per interval: the newest instant has no interval yet, and the newest speed
    // waits for it too, so that both plots cover the same passages.
    const int intervals = static_cast<int>(tables.Intervals().size());
    // Checking x alone is enough, as the four columns start at one size and grow together here.
    if (points.x.size() < tables.Intervals().size()) {
        for (auto* column : {&points.x, &points.y, &points.outX, &points.outY}) {
            column->resize(tables.Intervals().size());
        }
    }
    // j stays the passage's row in every table, while count and outCount advance separately. Their
    // sum can't exceed intervals, so no write runs past the buffers.
    int count = 0;
    int outCount = 0;
    double sum = 0.0;
    for (int j = 0; j < intervals; ++j) {
        if (!std::isfinite(yValues[j])) {
            continue;
        }
        if (view.LeftOut(j)) {
            points.outX[outCount] = tables.entryTimes[j];
            points.outY[outCount] = yValues[j];
            ++outCount;
            continue;
        }
        points.x[count] = tables.entryTimes[j];
        points.y[count] = yValues[j];
        sum += yValues[j];
        ++count;
    }

    Plot plot(&surface, rect);
    plot.AddSeriesXY(count, points.x.data(), points.y.data(), StyleLines | StyleSquare, 0,
                     ElementDouble, ElementDouble, 1, 1);
    plot.SetLastSeriesPen(2, 0);
    if (outCount > 0) {
        plot.AddSeriesXY(outCount, points.outX.data(), points.outY.data(), StyleCross,
                         MarkedRow::LeftOut, ElementDouble, ElementDouble, 1, 1);
        plot.SetLastSeriesPen(2, MarkedRow::LeftOut);
    }
    plot.SetAxisTitles("time [s]", yTitle);
    ApplyDisplayPlotSettings(plot, style);
    plot.Render();

    // Without a value there is no mean to show; the label says what the number is.
    if (count > 0) {
        surface.SetTextColor(0);
        surface.SetBkMode(BackgroundMode::Transparent);
        // With 0.8, a missing value, 0.9 and a left-out 1.3, count is 2 and sum is 1.7, so the
        // mean is 0.85.
        surface.DrawText("mean " + FormatSignificant(sum / count, 5) + " " + unit, rect, TextRight);
    }
}

}  // namespace

void DrawCrossingPlots(DrawingSurface& surface, const Rect& lower, const DisplayStyle& style,
                       const ViewState& view, const CrossingSnapshot& tables,
                       CrossingPlotPoints& points) {
    Rect differencesRect = lower;
    Rect speedsRect = lower;
    if (view.showTimeDifferences && view.showObjectSpeed) {
        // A lower area from 0 to 400 gives the differences 0 to 199 and the speeds 201 to 400. A
        // plot shown alone keeps the full width.
        differencesRect.right = (lower.left + lower.right) / 2 - 1;
        speedsRect.left = differencesRect.right + 2;
    }
    if (view.showTimeDifferences) {
        DrawCrossingPlot(surface, differencesRect, style, view, tables, tables.intervals.data(),
                         "dt [s]", "s", points);
    }
    if (view.showObjectSpeed) {
        DrawCrossingPlot(surface, speedsRect, style, view, tables, tables.speeds.data(), "v [m/s]",
                         "m/s", points);
    }
}

}  // namespace sonotime
