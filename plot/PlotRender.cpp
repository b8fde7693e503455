// Render: annotations, series lines, symbols, bars, edge marks and the clipping of lines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Plot.h"

namespace sonotime {
namespace {

constexpr double SamePointLimit = 1e-200;

bool Between(double v, double a, double b) {
    return (a <= v && v <= b) || (b <= v && v <= a);
}

// The first point after `start` whose column differs from `x`, the column of `start`, where
// `column` never falls as the index grows. A column holds about `guess` points: the search tries
// the last of them first, then steps on by doubling strides, then halves back, so that a column
// costs a few conversions whatever it holds.
template <class Column>
std::int32_t NextColumn(std::int32_t start, std::int32_t x, std::int32_t count, std::int32_t guess,
                        const Column& column) {
    std::int32_t inside = start;
    std::int32_t beyond = start + std::clamp(guess - 1, 1, count - start);
    std::int32_t stride = 1;
    while (beyond < count && column(beyond) == x) {
        inside = beyond;
        beyond = count - inside > stride ? inside + stride : count;
        stride = stride < count / 2 ? 2 * stride : stride;
    }
    while (beyond - inside > 1) {
        const std::int32_t middle = inside + (beyond - inside) / 2;
        (column(middle) == x ? inside : beyond) = middle;
    }
    return beyond;
}

// The points of evenly spaced values as a one-unit line draws them, where dozens share a column
// of pixels: the lines inside a column cover just the cells between its lowest and its highest
// point, and the lines to its neighbours start at its first point and end at its last, so those
// four points draw the very cells of all of them. Converting a value to a row keeps the order of
// values (or turns it round), so the column's extremes are its smallest and largest values,
// converted once. A column holding a value that is not a number keeps every point, and so does the
// final column, whose last point the line leaves undrawn.
template <class Column, class Row>
void ColumnExtremes(const double* values, std::int32_t count, std::int32_t guess,
                    const Column& column, const Row& row, std::vector<Point>& points) {
    points.clear();
    std::int32_t k = 0;
    while (k < count) {
        const std::int32_t x = column(k);
        const std::int32_t end = NextColumn(k, x, count, guess, column);
        double low = values[k];
        double high = low;
        const bool everyPoint =
            end == count || end - k <= 4 || !WidenToValues(values + k, end - k, low, high);
        if (everyPoint) {
            for (std::int32_t j = k; j < end; ++j) {
                points.push_back({x, row(values[j])});
            }
        } else {
            points.insert(
                points.end(),
                {{x, row(values[k])}, {x, row(low)}, {x, row(high)}, {x, row(values[end - 1])}});
        }
        k = end;
    }
}

}  // namespace

std::int32_t Plot::Render() {
    // The add operations accept MaxSeries series, and a full plot is drawn like any other.
    if (seriesCount < 1 || seriesCount > MaxSeries) {
        return 0;
    }
    DrawingSurface& dc = *surface;
    const Rect savedClip = dc.GetClipBox();

    effectiveSize = LetteringScale();
    markerUnit = TruncateToDevice(effectiveSize);

    const Pen framePen{PenSolid, PenWidth(1), foregroundColor};
    const Brush backgroundBrush{backgroundColor};

    if (!explicitRanges) {
        ApplyAutomaticRanges();
    }

    dc.SetBkColor(backgroundColor);
    dc.SetTextColor(foregroundColor);
    const Pen previousPen = dc.SelectPen(framePen);
    const Brush previousBrush = dc.SelectBrush(backgroundBrush);
    dc.SetBkMode(BackgroundMode::Transparent);

    if (!DrawAxes()) {
        dc.SelectPen(previousPen);
        dc.SelectBrush(previousBrush);
        return 0;
    }

    DrawAnnotations();

    // Annotations are never clipped by the region; series are.
    if (clipToPlotArea) {
        // The region takes the place of clipping line by line.
        explicitRanges = false;
        dc.SelectClipRect(plotRect);
    }

    for (std::int32_t i = 0; i < seriesCount; ++i) {
        DrawSeries(i);
    }

    dc.SelectPen(previousPen);
    dc.SelectBrush(previousBrush);
    if (clipToPlotArea) {
        dc.SelectClipRect(savedClip);
    }
    return 1;
}

void Plot::DrawAnnotations() {
    DrawingSurface& dc = *surface;
    for (std::int32_t i = 0; i < annotationCount; ++i) {
        PlotAnnotation& a = annotations[i];
        if (a.kind == AnnotationAtDevice) {
            // Converted in place with the mapping just set; the kind stays, so a second render
            // would convert again.
            a.x = DeviceToDataX(TruncateToDevice(a.x));
            a.y = DeviceToDataY(TruncateToDevice(a.y));
        }
        if (!Inside(a.x, a.y)) {
            continue;
        }
        dc.SelectPen(Pen{PenSolid, PenWidth(1), a.color});
        dc.SelectBrush(Brush{a.color});
        const std::int32_t px = DataToDeviceX(a.x);
        const std::int32_t py = DataToDeviceY(a.y);
        if (a.flags & AnnotSquare) {
            dc.MoveTo(px - 3, py - 3);
            dc.LineTo(px + 3, py - 3);
            dc.LineTo(px + 3, py + 3);
            dc.LineTo(px - 3, py + 3);
            dc.LineTo(px - 3, py - 3);
        }
        if (a.flags & AnnotVertical) {
            dc.MoveTo(px, plotRect.bottom);
            dc.LineTo(px, plotRect.top);
        }
        if (a.flags & AnnotHorizontal) {
            dc.MoveTo(plotRect.left, py);
            dc.LineTo(plotRect.right, py);
        }
    }
}

bool Plot::Inside(double x, double y) const {
    return xMin <= x && x <= xMax && yMin <= y && y <= yMax;
}

void Plot::DrawSeries(std::int32_t i) {
    DrawingSurface& dc = *surface;
    const PlotSeries& s = series[i];
    const std::int32_t n = s.count;

    std::int32_t halfWidth = 0;
    if (n >= 1) {
        halfWidth = TruncateToDevice((DataToDeviceX(xMax) - DataToDeviceX(xMin)) * 0.35 / n + 0.5);
    }

    // Point 0 is read even for an empty series; it starts the first line.
    previous = {PointX(i, 0), PointY(i, 0), false};
    previous.inside = Inside(previous.x, previous.y);
    if (!explicitRanges || previous.inside) {
        dc.MoveTo(DataToDeviceX(previous.x), DataToDeviceY(previous.y));
    }
    const std::int32_t baseline = DataToDeviceY(yMin);

    dc.SelectPen(Pen{PenSolid, PenWidth(s.penWidth), s.color});
    dc.SelectBrush(Brush{s.color});

    if (!explicitRanges && s.style == StyleLines) {
        DrawSeriesPolyline(i);
        return;
    }

    const bool marks = (s.style & (StyleTopMarks | StyleBottomMarks)) != 0;
    if (!explicitRanges && !marks && (s.style & StyleLines) && !(s.style & StyleBars) &&
        s.penWidth > 1) {
        DrawWideLinesAndSymbols(i);
        return;
    }
    for (std::int32_t k = 0; k < n; ++k) {
        current = {PointX(i, k), PointY(i, k), false};
        device = {DataToDeviceX(current.x), DataToDeviceY(current.y)};

        if (s.style & StyleBars) {
            // Bars are never clipped; a bar of no height is a line.
            if (device.y == baseline) {
                dc.MoveTo(device.x - halfWidth, baseline);
                dc.LineTo(device.x + halfWidth, device.y);
            } else {
                dc.Rectangle(device.x - halfWidth, baseline, device.x + halfWidth, device.y);
            }
        } else if (!explicitRanges) {
            // Free mode: after automatic ranging every point is inside anyway.
            if (!marks) {
                if (s.style & StyleLines) {
                    dc.LineTo(device.x, device.y);
                }
                DrawSymbols(dc, device.x, device.y, s.style);
            } else {
                if (s.style & StyleTopMarks) {
                    DrawSymbols(dc, device.x, plotRect.top, s.style);
                }
                if (s.style & StyleBottomMarks) {
                    DrawSymbols(dc, device.x, plotRect.bottom, s.style);
                }
                if (s.style & StyleEventLine) {
                    dc.MoveTo(device.x, plotRect.bottom);
                    dc.LineTo(device.x, plotRect.top);
                }
            }
        } else if (ClipSegment((s.style & StyleLines) != 0)) {
            if ((s.style & StyleLines) && !marks) {
                dc.LineTo(device.x, device.y);
            }
            if (current.inside) {
                if (s.style & StyleTopMarks) {
                    DrawSymbols(dc, device.x, plotRect.top, s.style);
                }
                if (s.style & StyleBottomMarks) {
                    DrawSymbols(dc, device.x, plotRect.bottom, s.style);
                }
                DrawSymbols(dc, device.x, device.y, s.style);
                if (s.style & StyleEventLine) {
                    if (marks) {
                        dc.MoveTo(device.x, plotRect.bottom);
                        dc.LineTo(device.x, plotRect.top);
                    } else {
                        dc.LineTo(device.x, device.y);
                    }
                }
            }
        }
        // The next line starts here, whatever the symbols did to the current position.
        if (s.style != 0) {
            dc.MoveTo(device.x, device.y);
        }
    }
}

// Lines only, free mode: one polyline through all points, the path of long signals.
void Plot::DrawSeriesPolyline(std::int32_t i) {
    const PlotSeries& s = series[i];
    if (s.count < 1) {
        return;
    }
    // Kept between renders: a live chart renders ten times a second, and a fresh array each
    // time is fresh memory from the system.
    static thread_local std::vector<Point> points;
    const bool plainDoubles =
        s.yReader == &ReadDouble && s.yStride == 1 && s.yTransform == &IdentityTransform && s.yData;
    const bool evenX = s.xReader == &ReadIndex;
    const auto* y = static_cast<const double*>(s.yData);
    const double step = s.xStride * s.dx;
    if (evenX && plainDoubles && s.penWidth <= 1 && step * xScale > 0) {
        // The live chart's case: tens of thousands of evenly spaced values in a plain array,
        // hundreds of columns of pixels.
        const auto column = [&](std::int32_t k) { return DataToDeviceX(step * k + s.x0); };
        const auto row = [&](double value) { return DataToDeviceY(value); };
        const double perColumn = std::min(1 / (step * xScale), static_cast<double>(s.count));
        ColumnExtremes(y, s.count, static_cast<std::int32_t>(perColumn), column, row, points);
        surface->Polyline(points);
        return;
    }
    points.resize(static_cast<std::size_t>(s.count));
    for (std::int32_t k = 0; k < s.count; ++k) {
        const double xValue = evenX ? step * k + s.x0 : PointX(i, k);
        const double yValue = plainDoubles ? y[k] : PointY(i, k);
        points[static_cast<std::size_t>(k)] = {DataToDeviceX(xValue), DataToDeviceY(yValue)};
    }
    surface->Polyline(points);
}

// Free mode, wide lines with symbols: one polyline, then the symbols. Lines and symbols share
// one colour, so that the order leaves the same cells, and the surface can gather the cells of
// hundreds of lines at once.
void Plot::DrawWideLinesAndSymbols(std::int32_t i) {
    const PlotSeries& s = series[i];
    static thread_local std::vector<Point> points;
    points.clear();
    for (std::int32_t k = 0; k < s.count; ++k) {
        points.push_back({DataToDeviceX(PointX(i, k)), DataToDeviceY(PointY(i, k))});
    }
    surface->Polyline(points);
    for (const Point& point : points) {
        DrawSymbols(*surface, point.x, point.y, s.style);
    }
    if (!points.empty()) {
        surface->MoveTo(points.back().x, points.back().y);
    }
}

void Plot::DrawSymbols(DrawingSurface& dc, std::int32_t x, std::int32_t y,
                       std::int32_t style) const {
    const std::int32_t m = markerUnit;
    if (style & StyleCircle) {
        dc.Ellipse(x - 2 * m, y - 2 * m, x + 2 * m + 1, y + 2 * m + 1);
    }
    if (style & StyleSquare) {
        dc.Rectangle(x - m, y - m, x + m + 1, y + m + 1);
    }
    if (style & StyleDiamond) {
        const Point diamond[] = {{x - 3 * m, y}, {x, y + 3 * m}, {x + 3 * m, y}, {x, y - 3 * m}};
        dc.Polygon(diamond);
        dc.MoveTo(x, y);
    }
    if (style & StyleCross) {
        dc.MoveTo(x - 2 * m, y - 2 * m);
        dc.LineTo(x + 2 * m + 1, y + 2 * m + 1);
        dc.MoveTo(x - 2 * m, y + 2 * m);
        dc.LineTo(x + 2 * m + 1, y - 2 * m - 1);
    }
    if (style & StyleTriangleUp) {
        const Point triangle[] = {{x + 3 * m, y + 9 * m}, {x, y}, {x - 3 * m, y + 9 * m}};
        dc.Polygon(triangle);
        dc.MoveTo(x, y);
    }
    if (style & StyleTriangleDown) {
        const Point triangle[] = {{x + 3 * m, y - 9 * m}, {x, y}, {x - 3 * m, y - 9 * m}};
        dc.Polygon(triangle);
        dc.MoveTo(x, y);
    }
}

// The crossing of the current segment with one range edge: 0 y = yMin, 1 y = yMax, 2 x = xMin,
// 3 x = xMax. False when the segment does not cross that edge within the ranges.
bool Plot::Crossing(int edge, double& crossX, double& crossY) const {
    const double dx = current.x - previous.x;
    const double dy = current.y - previous.y;
    const bool vertical = std::fabs(dx) <= SamePointLimit;
    const bool horizontal = std::fabs(dy) <= SamePointLimit;
    if (edge < 2) {
        const double edgeY = edge == 0 ? yMin : yMax;
        if (vertical) {
            crossX = previous.x;
            crossY = edgeY;
            return xMin <= previous.x && previous.x <= xMax &&
                   Between(edgeY, previous.y, current.y);
        }
        if (horizontal) {
            return false;
        }
        crossX = previous.x + (edgeY - previous.y) / slope;
        crossY = edgeY;
        return xMin <= crossX && crossX <= xMax && Between(crossX, previous.x, current.x);
    }
    const double edgeX = edge == 2 ? xMin : xMax;
    if (vertical) {
        return false;
    }
    if (horizontal) {
        crossX = edgeX;
        crossY = previous.y;
        return yMin <= previous.y && previous.y <= yMax && Between(edgeX, previous.x, current.x);
    }
    crossX = edgeX;
    crossY = previous.y + (edgeX - previous.x) * slope;
    return yMin <= crossY && crossY <= yMax && Between(crossY, previous.y, current.y);
}

bool Plot::ClipSegment(bool connect) {
    if (!connect) {
        device = {DataToDeviceX(current.x), DataToDeviceY(current.y)};
        current.inside = Inside(current.x, current.y);
        return current.inside;
    }
    const double dx = current.x - previous.x;
    const double dy = current.y - previous.y;
    if (std::fabs(dx) <= SamePointLimit && std::fabs(dy) <= SamePointLimit) {
        return false;  // the same point twice: nothing to draw
    }
    if (std::fabs(dx) > SamePointLimit && std::fabs(dy) > SamePointLimit) {
        slope = dy / dx;
    }

    current.inside = Inside(current.x, current.y);
    if (current.inside) {
        device = {DataToDeviceX(current.x), DataToDeviceY(current.y)};
    }

    bool result = false;
    double crossX = 0.0;
    double crossY = 0.0;
    if (previous.inside && current.inside) {
        result = true;
    } else if (previous.inside) {
        // Leaving: the line ends where it crosses the edge.
        for (int edge = 0; edge < 4 && !result; ++edge) {
            if (Crossing(edge, crossX, crossY)) {
                device = {DataToDeviceX(crossX), DataToDeviceY(crossY)};
                result = true;
            }
        }
    } else if (current.inside) {
        // Entering: the line starts where it crosses the edge.
        for (int edge = 0; edge < 4 && !result; ++edge) {
            if (Crossing(edge, crossX, crossY)) {
                surface->MoveTo(DataToDeviceX(crossX), DataToDeviceY(crossY));
                result = true;
            }
        }
    } else {
        // Passing through: the visible piece lies between the first two crossings.
        int found = 0;
        for (int edge = 0; edge < 4 && found < 2; ++edge) {
            if (Crossing(edge, crossX, crossY)) {
                if (found == 0) {
                    surface->MoveTo(DataToDeviceX(crossX), DataToDeviceY(crossY));
                } else {
                    device = {DataToDeviceX(crossX), DataToDeviceY(crossY)};
                    result = true;
                }
                ++found;
            }
        }
    }
    previous = current;
    return result;
}

}  // namespace sonotime
