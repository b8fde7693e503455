/*
 * Turns the runs and their fit into a graph with the fit written above it. GraphPoints brings each
 * run into the coordinates of the law, plain for a power law and straight-line for the others, and
 * the line, the error bars and the axes' titles follow that same choice. DrawRunsPlot first
 * measures and draws the lines of RunsFitText, gives the Plot the room below them, renders the
 * series and then draws the error bars itself through the plot's mapping. Units are built by
 * rewriting strings, and must stay in step with the axes.
 */
#include "DrawRunsPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NumberText.h"
#include "Plot.h"
#include "Readout.h"

namespace sonotime {
namespace {

// A power law is shown on plain axes, where its curve is read as a teacher draws it; every
// other law in the form it is fitted in, where it is a straight line.
bool PlainAxes(RunsLaw law) {
    return law == RunsLaw::Power;
}

// A run as the graph draws it, in the graph's coordinates.
struct GraphPoint {
    double x = 0.0;
    double y = 0.0;
    // Half the length of the bar, on either side of the point; zero means no bar.
    double xSigma = 0.0;
    double ySigma = 0.0;
    bool leftOut = false;
};

std::vector<GraphPoint> GraphPoints(const RunsGraph& graph) {
    const RunsLaw law = graph.fit.law;
    const bool plain = PlainAxes(law);
    std::vector<GraphPoint> points;
    for (const RunPoint& run : graph.runs) {
        if (!run.value || !run.result) {
            continue;
        }
        const double x = run.value->value;
        const double y = *run.result;
        GraphPoint point;
        point.x = plain ? x : RunsFit::LineX(law, x);
        point.y = plain ? y : RunsFit::LineY(law, y);
        if (run.value->uncertainty > 0.0) {
            // abs keeps the half length positive whatever sign the conversion gives, since the
            // drawing tests for a sigma above zero.
            point.xSigma = std::abs(plain ? run.value->uncertainty
                                          : RunsFit::LineXSigma(law, x, run.value->uncertainty));
        }
        if (run.resultUncertainty && *run.resultUncertainty > 0.0) {
            point.ySigma = std::abs(plain ? *run.resultUncertainty
                                          : RunsFit::LineYSigma(law, y, *run.resultUncertainty));
        }
        // A bar that cannot be converted is dropped while its point stays; a point whose own
        // position is not finite is dropped whole below.
        if (!std::isfinite(point.xSigma)) {
            point.xSigma = 0.0;
        }
        if (!std::isfinite(point.ySigma)) {
            point.ySigma = 0.0;
        }
        point.leftOut = run.leftOut;
        // A value outside the law's form (1/0) has no place on its axes.
        if (std::isfinite(point.x) && std::isfinite(point.y)) {
            points.push_back(point);
        }
    }
    return points;
}

std::string Titled(const std::string& name, const std::string& unit) {
    return unit.empty() ? name : name + " [" + unit + "]";
}

std::string Squared(const std::string& unit) {
    return unit.empty() ? unit : unit + "^2";
}

std::string Inverted(const std::string& unit) {
    return unit.empty() ? unit : "1/" + unit;
}

// The unit of a quotient of two units, "1/m" in the denominator becoming a factor "m".
std::string Quotient(const std::string& numerator, const std::string& denominator) {
    // "s^2" by "m" gives "s^2/m", "s" by "1/m" gives "s m", an empty numerator by "m" gives "1/m",
    // and an empty denominator leaves the numerator alone.
    if (denominator.empty()) {
        return numerator;
    }
    // Has to be tested before the plain division, which would otherwise write "s/1/m".
    if (denominator.starts_with("1/")) {
        const std::string factor = denominator.substr(2);
        return numerator.empty() ? factor : numerator + " " + factor;
    }
    return numerator.empty() ? Inverted(denominator) : numerator + "/" + denominator;
}

std::string XName(const RunsGraph& graph) {
    return graph.xName.empty() ? std::string("value") : graph.xName;
}

// The units of the line's x and y in the law's straight-line form.
std::string LineXUnit(const RunsGraph& graph) {
    switch (graph.fit.law) {
        case RunsLaw::Inverse:
            return Inverted(graph.xUnit);
        case RunsLaw::Sine:
            // A sine is a pure number, so the slope against it carries y's unit alone.
            return {};
        default:
            return graph.xUnit;
    }
}

std::string LineYUnit(const RunsGraph& graph) {
    return graph.fit.law == RunsLaw::Square ? Squared(graph.yUnit) : graph.yUnit;
}

std::string ParameterUnit(const RunsGraph& graph, const std::string& parameter) {
    if (graph.fit.law == RunsLaw::Power) {
        return {};  // c's unit depends on k
    }
    // Only the name "slope" gets the quotient; a parameter of another name gets the line's y unit,
    // as an intercept needs.
    if (parameter == "slope") {
        return Quotient(LineYUnit(graph), LineXUnit(graph));
    }
    return LineYUnit(graph);
}

std::string WithUncertainty(double value, const std::optional<double>& uncertainty) {
    // An absent or zero uncertainty gives the bare value with five significant digits and no ±
    // part.
    if (uncertainty && *uncertainty > 0.0) {
        const ValueText text = FormatWithUncertainty(value, *uncertainty, 0);
        return text.value + " \u00B1 " + text.uncertainty;
    }
    return FormatSignificant(value, 5);
}

std::string WithUnit(std::string text, const std::string& unit) {
    return unit.empty() ? text : text + " " + unit;
}

}  // namespace

std::string RunsAxisX(const RunsGraph& graph) {
    const std::string name = XName(graph);
    switch (graph.fit.law) {
        case RunsLaw::Inverse:
            return Titled("1/" + name, Inverted(graph.xUnit));
        // No unit follows in brackets, matching the empty unit LineXUnit gives for this law.
        case RunsLaw::Sine:
            return "sin(" + name + ")";
        default:
            return Titled(name, graph.xUnit);
    }
}

std::string RunsAxisY(const RunsGraph& graph) {
    const std::string name = graph.yName.empty() ? std::string("result") : graph.yName;
    if (graph.fit.law == RunsLaw::Square) {
        return Titled(name + "^2", Squared(graph.yUnit));
    }
    return Titled(name, graph.yUnit);
}

std::vector<std::string> RunsFitText(const RunsGraph& graph) {
    const RunsFit& fit = graph.fit;
    std::vector<std::string> lines;
    std::string law(RunsFit::TitleOf(fit.law));
    // A problem takes the place of the parameters only; the derived value and the runs passed by
    // are still written below if the fit holds them.
    if (!fit.problem.empty()) {
        lines.push_back(law + ": " + fit.problem);
    } else {
        std::string line = law + ":";
        for (std::size_t i = 0; i < fit.parameters.size(); ++i) {
            const RunsFit::Parameter& parameter = fit.parameters[i];
            // The first parameter follows the colon and later ones a comma, as in "law: slope =
            // ..., intercept = ... (5 runs, weighted)".
            line += (i == 0 ? " " : ", ") + parameter.name + " = " +
                    WithUnit(WithUncertainty(parameter.value, parameter.uncertainty),
                             ParameterUnit(graph, parameter.name));
        }
        line += " (" + std::to_string(fit.used) + " runs" + (fit.weighted ? ", weighted)" : ")");
        lines.push_back(line);
    }
    if (fit.derived) {
        lines.push_back(fit.derived->name + " = " +
                        WithUnit(WithUncertainty(fit.derived->value, fit.derived->uncertainty),
                                 fit.derived->unit));
    }
    if (!fit.omitted.empty()) {
        std::string line = "Not in the fit:";
        for (std::size_t i = 0; i < fit.omitted.size(); ++i) {
            line += (i == 0 ? " run " : ", run ") + std::to_string(fit.omitted[i].run) + " (" +
                    fit.omitted[i].reason + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

bool DrawRunsPlot(DrawingSurface& surface, const Rect& rect, const DisplayStyle& style,
                  const RunsGraph& graph) {
    const std::vector<GraphPoint> points = GraphPoints(graph);
    // Tested before the surface is touched, so that false means nothing was drawn.
    if (points.empty()) {
        return false;
    }
    const RunsFit& fit = graph.fit;
    std::vector<double> x, y, outX, outY, endsX, endsY;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const GraphPoint& point : points) {
        (point.leftOut ? outX : x).push_back(point.x);
        (point.leftOut ? outY : y).push_back(point.y);
        low = std::min(low, point.x);
        high = std::max(high, point.x);
        // The bars' ends widen the ranges as the points do.
        endsX.insert(endsX.end(),
                     {point.x - point.xSigma, point.x + point.xSigma, point.x, point.x});
        // Four entries a point, in step with endsX: the left, right, lower and upper end. Both
        // vectors must stay equally long, since they are handed over as one series with one count.
        endsY.insert(endsY.end(),
                     {point.y, point.y, point.y - point.ySigma, point.y + point.ySigma});
    }

    // A little room around the bars, so that no point sits on the frame.
    for (std::vector<double>* ends : {&endsX, &endsY}) {
        const auto [least, most] = std::minmax_element(ends->begin(), ends->end());
        const double pad = (*most - *least) / 20;
        // The extremes are copied out before the insert, which may move the vector's storage and
        // leave the iterators dangling. Ends from 2 to 12 give a pad of 0.5, so 1.5 and 12.5 are
        // added; when all ends are equal the pad is zero.
        const double from = *least - pad;
        const double to = *most + pad;
        ends->insert(ends->end(), {from, to});
    }

    // The fitted line across the points; one through the origin starts there.
    std::vector<double> lineX, lineY;
    // With a problem or without parameters the line stays empty and only the points are drawn.
    if (fit.problem.empty() && !fit.parameters.empty()) {
        if (PlainAxes(fit.law)) {
            // 64 steps make 65 places from low to high, so the curve is drawn as short straight
            // pieces; a place where the law gives no value is passed over.
            constexpr int Steps = 64;
            for (int k = 0; k <= Steps; ++k) {
                const double at = low + (high - low) * k / Steps;
                if (const std::optional<double> value = fit.At(at)) {
                    lineX.push_back(at);
                    lineY.push_back(*value);
                }
            }
        } else {
            // The first parameter is taken as the slope and the second as the intercept, so their
            // order in the fit matters; with a single parameter the intercept is zero.
            const double slope = fit.parameters[0].value;
            const double intercept = fit.parameters.size() > 1 ? fit.parameters[1].value : 0.0;
            // Points from 2 to 5 get a line from 0 to 5, points from -3 to -1 one from -3 to 0.
            const double from = fit.law == RunsLaw::Origin ? std::min(low, 0.0) : low;
            const double to = fit.law == RunsLaw::Origin ? std::max(high, 0.0) : high;
            lineX = {from, to};
            lineY = {intercept + slope * from, intercept + slope * to};
        }
    }

    // The fit's lines above the plot, lettered as the axes' labels are, smaller where the
    // longest would not fit across.
    const std::vector<std::string> text = RunsFitText(graph);
    // Set on the whole rectangle at first, only to learn the lettering scale the font's height
    // depends on; the plot's final place is known once the text is laid out.
    Plot plot(&surface, rect);
    ApplyDisplayPlotSettings(plot, style);
    Font font;
    // Adding 0.5 rounds to the nearest whole height: a scale of 1.5 gives 19.5 and so 20.
    font.height =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(13 * plot.LetteringScale() + 0.5));
    const Font previousFont = surface.SelectFont(font);
    std::int32_t widest = 0;
    for (const std::string& line : text) {
        widest = std::max(widest, surface.GetTextExtent(line).cx);
    }
    // One font height is kept free on either side. With a height of 20, a room of 600 and a widest
    // line of 800 the height becomes 15. Without any room the font stays as it is.
    const std::int32_t room = rect.right - rect.left - 2 * font.height;
    if (widest > room && room > 0) {
        font.height = std::max<std::int32_t>(
            1, static_cast<std::int32_t>(static_cast<double>(font.height) * room / widest));
        surface.SelectFont(font);
    }
    // Measured after the last choice of font, so that the spacing fits the font the lines are
    // drawn in.
    const std::int32_t lineHeight = std::max<std::int32_t>(1, surface.GetTextExtent("Ag").cy);
    Rect textRect = rect;
    textRect.left += lineHeight;
    surface.SetTextColor(0);
    surface.SetBkMode(BackgroundMode::Transparent);
    for (const std::string& line : text) {
        // Each line has a quarter of its height as a gap above it: at a height of 20 the lines
        // start 25 apart.
        textRect.top += lineHeight / 4;
        textRect.bottom = textRect.top + lineHeight;
        surface.DrawText(line, textRect, TextLeft | TextSingleLine);
        textRect.top = textRect.bottom;
    }
    surface.SelectFont(previousFont);
    Rect plotRect = rect;
    // Text taller than the rectangle would push the top past the bottom; the limit leaves an empty
    // plot area rather than an inverted one.
    plotRect.top = std::min(rect.bottom, textRect.top + lineHeight / 2);
    // A plot attached anew starts from its defaults.
    plot.Attach(&surface, plotRect);
    ApplyDisplayPlotSettings(plot, style);

    constexpr Color Points = 0;
    constexpr Color LeftOut = Rgb(200, 0, 0);
    constexpr Color Line = Rgb(0, 90, 200);
    // Drawn with no symbol: they only take the error bars into the ranges.
    plot.AddSeriesXY(static_cast<std::int32_t>(endsX.size()), endsX.data(), endsY.data(), 0,
                     Points);
    if (!lineX.empty()) {
        plot.AddSeriesXY(static_cast<std::int32_t>(lineX.size()), lineX.data(), lineY.data(),
                         StyleLines, Line);
        // Changes the series added last, so it must come before the points are added.
        plot.SetLastSeriesPen(2, Line);
    }
    plot.AddSeriesXY(static_cast<std::int32_t>(x.size()), x.data(), y.data(), StyleSquare, Points);
    if (!outX.empty()) {
        plot.AddSeriesXY(static_cast<std::int32_t>(outX.size()), outX.data(), outY.data(),
                         StyleCross, LeftOut);
        plot.SetLastSeriesPen(2, LeftOut);
    }
    plot.SetAxisTitles(RunsAxisX(graph), RunsAxisY(graph));
    // The bars need the plot's mapping from data to device, so they come after rendering and are
    // left out when it returns 0. The result is still true, as the fit's text has been drawn by
    // then.
    if (plot.Render() == 0) {
        return true;
    }

    // The error bars, each with short caps, in its point's colour.
    const std::int32_t cap = std::max<std::int32_t>(2, 3 * plot.markerUnit);
    const std::int32_t barWidth = plot.PenWidth(1);
    // Selected here to get hold of the caller's pen, which goes back after the loop; each point
    // then selects a pen in its own colour.
    const Pen previousPen = surface.SelectPen(Pen{PenSolid, barWidth, Points});
    for (const GraphPoint& point : points) {
        surface.SelectPen(Pen{PenSolid, barWidth, point.leftOut ? LeftOut : Points});
        const std::int32_t px = plot.DataToDeviceX(point.x);
        const std::int32_t py = plot.DataToDeviceY(point.y);
        if (point.ySigma > 0.0) {
            const std::int32_t top = plot.DataToDeviceY(point.y + point.ySigma);
            const std::int32_t bottom = plot.DataToDeviceY(point.y - point.ySigma);
            surface.MoveTo(px, top);
            surface.LineTo(px, bottom);
            surface.MoveTo(px - cap, top);
            // As in GDI, a line leaves out its last pixel, so the extra one evens the cap: px =
            // 100 and cap = 3 cover 97 to 103.
            surface.LineTo(px + cap + 1, top);
            surface.MoveTo(px - cap, bottom);
            surface.LineTo(px + cap + 1, bottom);
        }
        if (point.xSigma > 0.0) {
            const std::int32_t left = plot.DataToDeviceX(point.x - point.xSigma);
            const std::int32_t right = plot.DataToDeviceX(point.x + point.xSigma);
            surface.MoveTo(left, py);
            surface.LineTo(right, py);
            surface.MoveTo(left, py - cap);
            surface.LineTo(left, py + cap + 1);
            surface.MoveTo(right, py - cap);
            surface.LineTo(right, py + cap + 1);
        }
    }
    surface.SelectPen(previousPen);
    return true;
}

}  // namespace sonotime
