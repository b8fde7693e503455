/*
 * Gathers what a plot is to show and works out its data ranges. Attach fills the reader table that
 * adding a series looks up, so the constructor runs it first. A series only points into the
 * caller's arrays, which must stay alive while points are read; PointX and PointY fetch a value
 * through the slot's reader, stride and transform, and the automatic ranges build on them. Adding
 * a series clears explicitRanges, so SetRanges or ZoomToRect has to follow the last series for its
 * mark to last.
 */
#include "Plot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sonotime {

double IdentityTransform(double value) {
    return value;
}

Plot::Plot(DrawingSurface* surface, Rect outerRect) {
    Attach(surface, outerRect);
}

void Plot::Attach(DrawingSurface* newSurface, Rect newOuterRect) {
    surface = newSurface;
    outerRect = newOuterRect;
    readers = ElementReaderTable();
    ResetSettings();
}

// Only the counts go back to zero; the slots of series and annotations keep their old contents
// until the next additions overwrite them.
void Plot::ResetSettings() {
    seriesCount = 0;
    annotationCount = 0;
    marginDivisorX = 40;
    marginDivisorY = 40;
    xMin = 0.0;
    xMax = 1.0;
    yMin = 0.0;
    yMax = 1.0;
    gridOn = false;
    gridPenStyle = PenDot;
    gridColor = Rgb(192, 192, 192);
    xSiLabels = false;
    ySiLabels = false;
    xTitle.clear();
    yTitle.clear();
    foregroundColor = Black;
    backgroundColor = White;
    sizeFactor = 1.0;
    snapRangeToTicks = true;
    clipToPlotArea = false;
}

ElementReader Plot::ReaderFor(std::int32_t type) const {
    // An unknown type code reads unsigned bytes.
    if (type < 0 || type >= ElementTypeCount) {
        type = ElementUInt8;
    }
    return readers[type];
}

void Plot::AddSeriesXY(std::int32_t count, const void* xData, const void* yData, std::int32_t style,
                       Color color, std::int32_t xType, std::int32_t yType, std::int32_t xStride,
                       std::int32_t yStride, Transform xTransform, Transform yTransform) {
    if (seriesCount < 0 || seriesCount >= MaxSeries) {
        return;
    }
    explicitRanges = false;
    PlotSeries& s = series[seriesCount];
    s.count = count;
    s.xData = xData;
    s.yData = yData;
    s.x0 = 0.0;
    s.dx = 1.0;
    s.style = style;
    s.color = color;
    s.penWidth = 1;
    s.xReader = ReaderFor(xType);
    s.yReader = ReaderFor(yType);
    s.xStride = xStride;
    s.yStride = yStride;
    // With a null transform replaced here, PointX and PointY can call without a test, and
    // ApplyAutomaticRanges can recognise untransformed data by comparing with IdentityTransform.
    s.xTransform = xTransform ? xTransform : &IdentityTransform;
    s.yTransform = yTransform ? yTransform : &IdentityTransform;
    ++seriesCount;
}

void Plot::AddSeriesEven(std::int32_t count, double x0, double dx, const void* yData,
                         std::int32_t style, Color color, std::int32_t yType, std::int32_t xStride,
                         std::int32_t yStride, Transform xTransform, Transform yTransform) {
    // Tested here as well as in AddSeriesXY: that one returns silently when the slots are full,
    // and the lines after the call would then change x0 and dx of the last series already there.
    if (seriesCount < 0 || seriesCount >= MaxSeries) {
        return;
    }
    // The index type stands in for an x array. PointX recognises its reader and computes x from x0
    // and dx, which AddSeriesXY has just set to 0 and 1 and which are therefore stored after the
    // call.
    AddSeriesXY(count, nullptr, yData, style, color, ElementIndex, yType, xStride, yStride,
                xTransform, yTransform);
    PlotSeries& s = series[seriesCount - 1];
    s.x0 = x0;
    s.dx = dx;
}

void Plot::SetLastSeriesPen(std::int32_t width, Color color) {
    if (seriesCount < 1 || seriesCount > MaxSeries) {
        return;
    }
    series[seriesCount - 1].penWidth = width;
    series[seriesCount - 1].color = color;
}

std::int32_t Plot::PenWidth(std::int32_t width) const {
    if (surface == nullptr || !surface->IsPrinting()) {
        return width;
    }
    // A width of 1 at 600 dots per inch gives 600 / 150 = 4 device units; at 72 it gives 0.48,
    // which rounds to 0 and is raised to 1 again below.
    const double dots = width * surface->DotsPerInch() / PrintedDotsPerInch;
    // Never thinner than asked; a resolution beyond reason is held at a width that still fits.
    return std::max(width, static_cast<std::int32_t>(std::lround(std::clamp(dots, 0.0, 1e6))));
}

std::int32_t Plot::AddAnnotation(double x, double y, std::int32_t flags, Color color) {
    if (annotationCount < 0 || annotationCount >= MaxAnnotations) {
        return 1;
    }
    annotations[annotationCount] = {AnnotationAtData, x, y, flags, color};
    ++annotationCount;
    return 0;
}

std::int32_t Plot::AddDeviceAnnotation(std::int32_t x, std::int32_t y, std::int32_t flags,
                                       Color color) {
    // The coordinates pass through doubles, which hold every 32-bit integer exactly. The slot is
    // first stored as a data annotation and its kind changed afterwards.
    if (AddAnnotation(x, y, flags, color) != 0) {
        return 1;
    }
    annotations[annotationCount - 1].kind = AnnotationAtDevice;
    return 0;
}

// The ends may come in either order. An empty range on either axis is still stored but does not
// set explicitRanges.
void Plot::SetRanges(double x1, double x2, double y1, double y2) {
    xMin = std::min(x1, x2);
    xMax = std::max(x1, x2);
    yMin = std::min(y1, y2);
    yMax = std::max(y1, y2);
    if (xMin < xMax && yMin < yMax) {
        explicitRanges = true;
    }
}

void Plot::ZoomToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) {
    // The scales are zero until a mapping has been set, and the conversions below divide by them.
    if (xScale == 0.0 || yScale == 0.0) {
        return;
    }
    // All four corners are converted before any range is stored, because DeviceToDataX and
    // DeviceToDataY read xMin and yMin themselves. The top gives the larger y, since device y runs
    // downwards; the swaps allow for a rectangle given from any corner.
    double newXMin = DeviceToDataX(left);
    double newXMax = DeviceToDataX(right);
    double newYMax = DeviceToDataY(top);
    double newYMin = DeviceToDataY(bottom);
    if (newXMin > newXMax) {
        std::swap(newXMin, newXMax);
    }
    if (newYMin > newYMax) {
        std::swap(newYMin, newYMax);
    }
    xMin = newXMin;
    xMax = newXMax;
    yMin = newYMin;
    yMax = newYMax;
    if (xMin < xMax && yMin < yMax) {
        explicitRanges = true;
    }
}

void Plot::SetAxisTitles(std::string xTitleText, std::string yTitleText) {
    xTitle = std::move(xTitleText);
    yTitle = std::move(yTitleText);
}

void Plot::SetSizeFactor(double factor) {
    // Both bounds are exclusive; a factor outside them, or a NaN, leaves the previous one in
    // force.
    if (factor > 0.5 && factor < 500.0) {
        sizeFactor = factor;
    }
}

void Plot::SetColors(Color foreground, Color background) {
    foregroundColor = foreground;
    backgroundColor = background;
}

double Plot::PointX(std::int32_t i, std::int32_t k) const {
    const PlotSeries& s = series[i];
    if (s.xReader == &ReadIndex) {
        // Computed in doubles from the left, so a large k cannot overflow an integer: x0 = 2, dx =
        // 0.5, xStride = 2 and k = 3 give 5. The x transform is not applied on this path.
        return s.xStride * s.dx * k + s.x0;
    }
    // A series without an array reads as zeros rather than through a null pointer.
    double raw = s.xData ? s.xReader(s.xData, static_cast<std::int64_t>(k) * s.xStride) : 0.0;
    return s.xTransform(raw);
}

double Plot::PointY(std::int32_t i, std::int32_t k) const {
    const PlotSeries& s = series[i];
    std::int64_t index = static_cast<std::int64_t>(k) * s.yStride;
    // The index reader needs no array, so a null yData is passed on to it alone.
    double raw = (s.yData || s.yReader == &ReadIndex) ? s.yReader(s.yData, index) : 0.0;
    return s.yTransform(raw);
}

// Undoes DataToDeviceX up to its truncation: with xOrigin 50, xScale 2 and xMin 10, pixel 70 gives
// 20.
double Plot::DeviceToDataX(std::int32_t px) const {
    return (px - xOrigin) / xScale + xMin;
}

double Plot::DeviceToDataY(std::int32_t py) const {
    return (yOrigin - py) / yScale + yMin;
}

// Slot 0 is read before the loop whatever seriesCount says, so a series must have been added
// first. Seeding both ends from one point keeps the minimum at or below the maximum, which is why
// a value that lowers one need not be tested against the other. A NaN fails both comparisons and
// changes nothing.
void Plot::ApplyAutomaticRanges() {
    // Seeded from point 0 of series 0 even when that series is empty.
    xMin = xMax = PointX(0, 0);
    yMin = yMax = PointY(0, 0);
    bool anyBars = false;
    for (std::int32_t i = 0; i < seriesCount; ++i) {
        const PlotSeries& s = series[i];
        if (s.xReader == &ReadIndex) {
            // Evenly spaced x: only the two ends matter.
            double first = PointX(i, 0);
            double last = PointX(i, s.count - 1);
            if (first < xMin) {
                xMin = first;
            }
            if (last > xMax) {
                xMax = last;
            }
            // Plain doubles are read directly: the same values without the indirect calls.
            const bool plainDoubles = s.yReader == &ReadDouble && s.yStride == 1 &&
                                      s.yTransform == &IdentityTransform && s.yData;
            if (plainDoubles) {
                WidenToValues(static_cast<const double*>(s.yData), s.count, yMin, yMax);
            } else {
                for (std::int32_t k = 0; k < s.count; ++k) {
                    double y = PointY(i, k);
                    if (y < yMin) {
                        yMin = y;
                    } else if (y > yMax) {
                        yMax = y;
                    }
                }
            }
        } else {
            for (std::int32_t k = 0; k < s.count; ++k) {
                double x = PointX(i, k);
                double y = PointY(i, k);
                if (x < xMin) {
                    xMin = x;
                } else if (x > xMax) {
                    xMax = x;
                }
                if (y < yMin) {
                    yMin = y;
                } else if (y > yMax) {
                    yMax = y;
                }
            }
        }
        // One series with bars is enough to pad the x range that all series share.
        anyBars = anyBars || (s.style & StyleBars) != 0;
    }
    if (anyBars) {
        // Room for the outer bars; the right pad is taken from the already widened range.
        xMin = xMin - (xMax - xMin) / 20;
        // A range of 0 to 10 has become -0.5 to 10 by now, so the pad is 10.5 / 20 and the right
        // end moves to 10.525.
        xMax = xMax + (xMax - xMin) / 20;
    }
}

}  // namespace sonotime
