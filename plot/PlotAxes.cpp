// Layout, tick choice, frame, ticks, labels and titles of a plot.
#include <algorithm>
#include <cmath>

#include "NumberFormat.h"
#include "Plot.h"
#include "Utf8.h"

namespace sonotime {
namespace {

constexpr std::int32_t TargetTickCount = 3;
constexpr std::int32_t SmallestDataArea = 10;
constexpr double EqualRangeThreshold = 1e-100;

Font AxisFont(double effectiveSize, std::int32_t escapement, double baseHeight) {
    Font font;
    font.height = static_cast<std::int32_t>(baseHeight * effectiveSize + 0.5);
    font.escapement = escapement;
    font.weight = FontWeightNormal;
    font.face = "Swiss";
    return font;
}

// A range without width gets some around its value before ticks are chosen.
void WidenEqualRange(double& min, double& max) {
    if (min != max) {
        return;
    }
    double v = max;
    if (v > EqualRangeThreshold) {
        max = 1.1 * v;
        min = 0.9 * v;
    } else if (v < -EqualRangeThreshold) {
        max = 0.9 * v;
        min = 1.1 * v;
    } else {
        min = -1;
        max = 1;
    }
}

// A tick that should be zero but carries rounding noise is labelled 0. A label has six
// significant digits, or as many as reach the step's leading digit when a range is narrow
// against its values (periods of 0.800001, 0.800002 ... s): six alone would label every tick
// "0.8".
std::string TickLabel(double t, double step, bool siLabels) {
    double v = std::fabs(t) < step / 4 ? 0.0 : t;
    if (siLabels) {
        return FormatSiValue(v, 0, false, false);
    }
    int significant = 6;
    if (v != 0.0 && step > 0.0) {
        significant = std::max(significant, static_cast<int>(std::floor(std::log10(std::fabs(v))) -
                                                             std::floor(std::log10(step))) +
                                                1);
    }
    return FormatGeneral(v, significant);
}

// Calls visit(t) for first, first + step, ... while t < last + step * limitFraction, the first
// tick always. A step too small to change t (a range narrow against its magnitude) ends the walk
// instead of repeating the same tick for ever.
template <typename Visit>
void ForEachTick(const TickSet& ticks, double limitFraction, Visit visit) {
    double t = ticks.first;
    do {
        visit(t);
        double next = t + ticks.step;
        if (!(next > t)) {
            break;
        }
        t = next;
    } while (t < ticks.last + ticks.step * limitFraction);
}

}  // namespace

TickChoice Plot::ChooseTicks(char axis, std::int32_t targetCount, double& min, double& max) {
    const double range = max - min;
    double step = std::pow(10.0, std::floor(std::log10(range / targetCount)));
    const double ratio = range / step;
    if (ratio > 5.0 * targetCount) {
        step = 5 * step;
    } else if (ratio > 2.0 * targetCount) {
        step = 2 * step;
    }

    // The multiple of step nearest to min (the upper one when min lies a little below the
    // midpoint), then the one nearest to max. The loops stop when a step no longer moves the
    // value, which happens when the range is narrow against its magnitude.
    double first = std::floor(min / step + 2) * step;
    while (std::fabs(min - first) > step / 1.9 && first - step != first) {
        first = first - step;
    }
    double last = first;
    while (std::fabs(max - last) > step / 1.9 && last + step != last) {
        last = last + step;
    }

    if (snapRangeToTicks) {
        // The range grows to the outer ticks, never shrinks.
        if (first < min) {
            min = first;
        }
        if (last > max) {
            max = last;
        }
    } else {
        // The ticks stay inside the range.
        if (first < min) {
            first = first + step;
        }
        if (last > max) {
            last = last - step;
        }
    }

    TickChoice choice;
    choice.ticks = {first, last, step};
    // Labels are measured through the digit cell rather than one by one.
    const Size digit = surface->GetTextExtent("8");
    if (axis == 'y') {
        std::size_t longest = 0;
        ForEachTick(choice.ticks, 0.5, [&](double v) {
            longest = std::max(longest, CharacterCount(TickLabel(v, step, ySiLabels)));
        });
        choice.band = static_cast<std::int32_t>(longest) * digit.cx + 4;
    } else {
        choice.band = digit.cy + 4;
    }
    return choice;
}

bool Plot::DrawAxes() {
    DrawingSurface& dc = *surface;
    const Font previousFont = dc.SelectFont(AxisFont(effectiveSize, 0, 12));

    WidenEqualRange(xMin, xMax);
    WidenEqualRange(yMin, yMax);

    const std::int32_t outerWidth = outerRect.Width();
    const std::int32_t outerHeight = outerRect.Height();
    const std::int32_t titleRoom = static_cast<std::int32_t>(15 * effectiveSize + 0.5);
    Rect r = outerRect;
    if (!xTitle.empty()) {
        r.bottom -= titleRoom;
    }
    if (!yTitle.empty()) {
        r.left += titleRoom;
    }
    plotRect = r;
    const std::int32_t gapX = outerWidth / marginDivisorX;
    const std::int32_t gapY = outerHeight / marginDivisorY;

    const TickChoice yChoice = ChooseTicks('y', TargetTickCount, yMin, yMax);
    plotRect.left = r.left + yChoice.band;
    const TickChoice xChoice = ChooseTicks('x', TargetTickCount, xMin, xMax);
    plotRect.bottom = r.bottom - xChoice.band + 6;
    plotRect.top = r.top + 9 * markerUnit;

    Rect data{plotRect.left + gapX, plotRect.top + gapY, plotRect.right - gapX,
              plotRect.bottom - gapY};

    // The label centred under the last x tick must end inside the outer rectangle.
    const std::int32_t lastLabelWidth =
        dc.GetTextExtent(TickLabel(xChoice.ticks.last, xChoice.ticks.step, xSiLabels)).cx;
    const std::int32_t lastTickX = TruncateToDevice(
        (data.right - data.left) / (xMax - xMin) * (xChoice.ticks.last - xMin) + 0.5);
    const std::int32_t over = outerRect.right - lastTickX - data.left - lastLabelWidth / 2 - 1;
    if (over < 0) {
        data.right += over;
    }

    if (data.Width() < SmallestDataArea || data.Height() < SmallestDataArea) {
        dc.SelectFont(previousFont);
        return false;
    }

    xScale = (data.right - data.left) / (xMax - xMin);
    yScale = (data.bottom - data.top) / (yMax - yMin);
    xOrigin = data.left;
    yOrigin = data.bottom;

    dc.MoveTo(plotRect.left, plotRect.top);
    dc.LineTo(plotRect.left, plotRect.bottom);
    dc.LineTo(plotRect.right, plotRect.bottom);
    dc.LineTo(plotRect.right, plotRect.top);
    dc.LineTo(plotRect.left, plotRect.top);

    // Ticks are black whatever the grid settings; grid lines take the grid pen.
    const Pen tickPen =
        gridOn ? Pen{gridPenStyle, PenWidth(1), gridColor} : Pen{PenSolid, PenWidth(1), 0};
    const Pen previousPen = dc.SelectPen(tickPen);

    std::int32_t tickLength = std::max(outerWidth / 100, 3);
    if (gridOn) {
        tickLength = plotRect.Height();
    }
    const Size digit = dc.GetTextExtent("8");
    ForEachTick(xChoice.ticks, 1.0 / 3, [&](double t) {
        const std::int32_t tx = TruncateToDevice(xOrigin + (t - xMin) * xScale + 0.5);
        dc.MoveTo(tx, plotRect.top);
        dc.LineTo(tx, plotRect.top + tickLength);
        dc.MoveTo(tx, plotRect.bottom - 1);
        dc.LineTo(tx, plotRect.bottom - 1 - tickLength);
        const std::string label = TickLabel(t, xChoice.ticks.step, xSiLabels);
        const auto count = static_cast<std::int32_t>(CharacterCount(label));
        dc.TextOut(tx - (count * digit.cx) / 2, plotRect.bottom + digit.cy / 6, label);
    });

    if (gridOn) {
        tickLength = plotRect.Width();
    }
    ForEachTick(yChoice.ticks, 1.0 / 3, [&](double t) {
        const std::int32_t ty = TruncateToDevice(yOrigin - (t - yMin) * yScale + 0.5);
        dc.MoveTo(plotRect.left, ty);
        dc.LineTo(plotRect.left + tickLength, ty);
        dc.MoveTo(plotRect.right - 1, ty);
        dc.LineTo(plotRect.right - 1 - tickLength, ty);
        const std::string label = TickLabel(t, yChoice.ticks.step, ySiLabels);
        const auto count = static_cast<std::int32_t>(CharacterCount(label));
        // Centred in the band between the outer left edge (after the title) and the frame.
        dc.TextOut((plotRect.left + r.left - count * digit.cx) / 2, ty - digit.cy / 2, label);
    });

    dc.SelectPen(previousPen);
    dc.SelectFont(previousFont);

    if (!xTitle.empty()) {
        const Font titlePrevious = dc.SelectFont(AxisFont(effectiveSize, 0, 15));
        dc.DrawText(xTitle, Rect{plotRect.left, r.bottom, outerRect.right, outerRect.bottom},
                    TextCenter | TextVCenter | TextSingleLine);
        dc.SelectFont(titlePrevious);
    }
    if (!yTitle.empty()) {
        const Font titlePrevious = dc.SelectFont(AxisFont(effectiveSize, 900, 15));
        // The title reads upwards from its start point, centred on the height of r.
        const std::int32_t width = dc.GetTextExtent(yTitle).cx;
        dc.TextOut(outerRect.left, (width + r.bottom + r.top) / 2, yTitle);
        dc.SelectFont(titlePrevious);
    }
    return true;
}

}  // namespace sonotime
