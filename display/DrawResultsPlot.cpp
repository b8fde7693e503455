/*
 * Draws an experiment's points with their fitted line or mean and writes its chief result as a
 * label over them. DrawResultsPlot splits the points into kept and left-out ones, works out the
 * line across their common x span, hands each group to a Plot as a series and renders it. Only
 * then does it write the label, whose text comes from ResultLabel and whose result is picked by
 * the kind of experiment.
 */
#include "DrawResultsPlot.h"

#include <algorithm>
#include <vector>

#include "Plot.h"
#include "Readout.h"

namespace sonotime {
namespace {

// The result the plot shows the points of.
const ExperimentResults::Result* ChiefResult(const ExperimentResults& results) {
    // Null means no label: Experiment::Gate has no chief result, and Find's answer is passed on as
    // it is, so the caller tests it before use.
    switch (results.experiment) {
        case Experiment::PicketFence:
        case Experiment::TwoGates:
            return results.Find("a");
        case Experiment::Pulley:
            return results.Find("alpha");
        case Experiment::Pendulum:
            return results.Find("period");
        case Experiment::Gate:
            break;
    }
    return nullptr;
}

std::string AxisTitle(const std::string& name, const std::string& unit) {
    return unit.empty() ? name : name + " [" + unit + "]";
}

}  // namespace

std::string ResultLabel(const ExperimentResults::Result& result) {
    if (!result.value) {
        return result.quantity + ": " + result.WhyNoValue();
    }
    // A missing uncertainty goes in as 0.0, and the ± part is written only when the formatter
    // gives a text for it.
    const ValueText text =
        FormatWithUncertainty(*result.value, result.uncertainty.value_or(0.0), 6);
    std::string label = result.quantity + " = " + text.value;
    if (!text.uncertainty.empty()) {
        label += " \u00B1 " + text.uncertainty;
    }
    return label + " " + result.unit + " (N = " + std::to_string(result.count) + ")";
}

bool DrawResultsPlot(DrawingSurface& surface, const Rect& rect, const DisplayStyle& style,
                     const ExperimentResults& results) {
    const ExperimentResults::Plot& data = results.plot;
    std::vector<double> x, y, outX, outY;
    for (const ExperimentResults::Point& point : data.points) {
        (point.leftOut ? outX : x).push_back(point.x);
        (point.leftOut ? outY : y).push_back(point.y);
    }
    if (x.empty() && outX.empty()) {
        return false;
    }
    // The span starts inverted, from infinity to minus infinity, so that any value can widen it;
    // left-out points count too, so the line covers the crosses' x range as well.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    WidenToValues(x.data(), static_cast<std::int32_t>(x.size()), low, high);
    WidenToValues(outX.data(), static_cast<std::int32_t>(outX.size()), low, high);
    // The fitted line, or the mean and its band, across the points' whole span.
    std::vector<double> lineX = {low, high};
    std::vector<double> lineY, bandLowY, bandHighY;
    // A fit needs both slope and intercept and goes before the mean. With slope 2, intercept 1 and
    // x from 0 to 3 the line runs from 1 to 7.
    if (data.slope && data.intercept) {
        lineY = {*data.intercept + *data.slope * low, *data.intercept + *data.slope * high};
    } else if (data.mean) {
        lineY = {*data.mean, *data.mean};
        if (data.band) {
            bandLowY = {*data.mean - *data.band, *data.mean - *data.band};
            bandHighY = {*data.mean + *data.band, *data.mean + *data.band};
        }
    }

    Plot plot(&surface, rect);
    constexpr Color Points = 0;
    constexpr Color LeftOut = Rgb(200, 0, 0);
    constexpr Color Line = Rgb(0, 90, 200);
    plot.AddSeriesXY(static_cast<std::int32_t>(x.size()), x.data(), y.data(), StyleSquare, Points);
    if (!outX.empty()) {
        plot.AddSeriesXY(static_cast<std::int32_t>(outX.size()), outX.data(), outY.data(),
                         StyleCross, LeftOut);
        // Works on the series added last, so it has to follow its AddSeriesXY directly.
        plot.SetLastSeriesPen(2, LeftOut);
    }
    if (!lineY.empty()) {
        plot.AddSeriesXY(2, lineX.data(), lineY.data(), StyleLines, Line);
        plot.SetLastSeriesPen(2, Line);
    }
    if (!bandLowY.empty()) {
        plot.AddSeriesXY(2, lineX.data(), bandLowY.data(), StyleLines, Line);
        plot.AddSeriesXY(2, lineX.data(), bandHighY.data(), StyleLines, Line);
    }
    plot.SetAxisTitles(AxisTitle(data.xName, data.xUnit), AxisTitle(data.yName, data.yUnit));
    ApplyDisplayPlotSettings(plot, style);
    plot.Render();

    if (const ExperimentResults::Result* chief = ChiefResult(results)) {
        surface.SetTextColor(0);
        surface.SetBkMode(BackgroundMode::Transparent);
        surface.DrawText(ResultLabel(*chief), rect, TextRight);
    }
    return true;
}

}  // namespace sonotime
