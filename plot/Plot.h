#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "DrawingSurface.h"
#include "ElementReader.h"
#include "PlotAnnotation.h"
#include "PlotSeries.h"

namespace sonotime {

// Device coordinates are held within +-MaxDeviceCoordinate: far beyond any page or screen, yet
// small enough that sums and differences of a few of them stay within 32 bits and that the
// drawing surfaces' own fixed-point arithmetic does not overflow.
inline constexpr std::int32_t MaxDeviceCoordinate = 1 << 22;

// Converts a device coordinate computed in doubles to an integer towards zero. Values beyond
// +-MaxDeviceCoordinate are held there and a NaN becomes 0, so that wild data (speeds of 1e300
// or 4.9e-324) cannot overflow.
inline std::int32_t TruncateToDevice(double value) {
    constexpr double limit = MaxDeviceCoordinate;
    if (value > -limit && value < limit) {
        return static_cast<std::int32_t>(value);
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value < 0 ? -MaxDeviceCoordinate : MaxDeviceCoordinate;
}

// Widens [low, high] to take in `count` values, leaving out those that are not numbers, and
// tells whether all of them are numbers. Tens of thousands of values a paint: four at a time, in
// as many running pairs that the processor works on side by side.
inline bool WidenToValues(const double* values, std::int32_t count, double& low, double& high) {
    double lows[4] = {low, low, low, low};
    double highs[4] = {high, high, high, high};
    bool numbers = true;
    std::int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        for (int i = 0; i < 4; ++i) {
            const double v = values[k + i];
            numbers &= v == v;
            lows[i] = v < lows[i] ? v : lows[i];
            highs[i] = v > highs[i] ? v : highs[i];
        }
    }
    for (; k < count; ++k) {
        const double v = values[k];
        numbers &= v == v;
        lows[0] = v < lows[0] ? v : lows[0];
        highs[0] = v > highs[0] ? v : highs[0];
    }
    for (int i = 1; i < 4; ++i) {
        lows[0] = lows[i] < lows[0] ? lows[i] : lows[0];
        highs[0] = highs[i] > highs[0] ? highs[i] : highs[0];
    }
    low = lows[0];
    high = highs[0];
    return numbers;
}

// The ticks of one axis: first, first + step, ... while below last + step / 3.
struct TickSet {
    double first = 0.0;
    double last = 0.0;
    double step = 1.0;
};

// The ticks of an axis and the room their labels need beside the frame.
struct TickChoice {
    TickSet ticks;
    std::int32_t band = 0;
};

// A two-dimensional plot: up to MaxSeries series read in place from the caller's arrays and up
// to MaxAnnotations fixed marks, drawn once onto a drawing surface by Render. A plot is built
// for one paint, filled, rendered and thrown away; Render changes its ranges and mapping.
class Plot {
  public:
    static constexpr std::int32_t MaxSeries = 20;
    static constexpr std::int32_t MaxAnnotations = 10;

    Plot(DrawingSurface* surface, Rect outerRect);

    void Attach(DrawingSurface* surface, Rect outerRect);
    void ResetSettings();

    // A series with its own x array. Calls beyond MaxSeries are ignored.
    void AddSeriesXY(std::int32_t count, const void* xData, const void* yData, std::int32_t style,
                     Color color, std::int32_t xType = ElementDouble,
                     std::int32_t yType = ElementDouble, std::int32_t xStride = 1,
                     std::int32_t yStride = 1, Transform xTransform = nullptr,
                     Transform yTransform = nullptr);
    // A series at evenly spaced x: point k lies at x0 + xStride * dx * k.
    void AddSeriesEven(std::int32_t count, double x0, double dx, const void* yData,
                       std::int32_t style, Color color, std::int32_t yType = ElementDouble,
                       std::int32_t xStride = 1, std::int32_t yStride = 1,
                       Transform xTransform = nullptr, Transform yTransform = nullptr);
    void SetLastSeriesPen(std::int32_t width, Color color);
    // On paper a pen's width is physical: each unit of it a dot of PrintedDotsPerInch, so that
    // a line keeps its weight at a printer's 600 or 1200 dots per inch, where one device unit
    // is a hair. On the screen and in pictures a width is device units, as given. Every pen the
    // plot draws with, and the marks drawn over it, take their width from here.
    static constexpr double PrintedDotsPerInch = 150.0;
    std::int32_t PenWidth(std::int32_t width) const;
    // 0 when added, 1 when all MaxAnnotations slots are taken.
    std::int32_t AddAnnotation(double x, double y, std::int32_t flags, Color color);
    std::int32_t AddDeviceAnnotation(std::int32_t x, std::int32_t y, std::int32_t flags,
                                     Color color);

    void SetRanges(double x1, double x2, double y1, double y2);
    void ZoomToRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SetAxisTitles(std::string xTitleText, std::string yTitleText);
    void SetSizeFactor(double factor);
    // How large the plot's lettering and symbols are drawn, from its size factor and width: a
    // text beside the plot in the same proportion looks as its labels do.
    double LetteringScale() const {
        return sizeFactor * ((outerRect.right - outerRect.left) * 0.2 / 1000 + 1);
    }
    void SetColors(Color foreground, Color background);
    void EnableGrid() { gridOn = true; }
    void SetGridColor(Color color) { gridColor = color; }
    void SetGridPenStyle(std::int32_t penStyle) { gridPenStyle = penStyle; }
    void DisableRangeSnap() { snapRangeToTicks = false; }
    void SetClipToPlotArea(std::int32_t flag) { clipToPlotArea = flag != 0; }

    double PointX(std::int32_t i, std::int32_t k) const;
    double PointY(std::int32_t i, std::int32_t k) const;

    std::int32_t DataToDeviceX(double x) const {
        return TruncateToDevice(xOrigin + (x - xMin) * xScale);
    }
    std::int32_t DataToDeviceY(double y) const {
        return TruncateToDevice(yOrigin - (y - yMin) * yScale);
    }
    double DeviceToDataX(std::int32_t px) const;
    double DeviceToDataY(std::int32_t py) const;

    // Draws the plot: 1 when drawn, 0 when there is no series or the data area is too small.
    std::int32_t Render();

    // Steps of Render, open for tests.
    void ApplyAutomaticRanges();
    bool DrawAxes();
    TickChoice ChooseTicks(char axis, std::int32_t targetCount, double& min, double& max);
    bool ClipSegment(bool connect);
    void DrawSymbols(DrawingSurface& target, std::int32_t x, std::int32_t y,
                     std::int32_t style) const;

    DrawingSurface* surface = nullptr;
    Rect outerRect;
    double sizeFactor = 1.0;
    std::string xTitle;
    std::string yTitle;
    std::int32_t marginDivisorX = 40;
    std::int32_t marginDivisorY = 40;
    std::int32_t seriesCount = 0;
    std::array<PlotSeries, MaxSeries> series{};
    std::int32_t annotationCount = 0;
    std::array<PlotAnnotation, MaxAnnotations> annotations{};
    bool gridOn = false;
    std::int32_t gridPenStyle = PenDot;
    Color gridColor = Rgb(192, 192, 192);
    bool xSiLabels = false;
    bool ySiLabels = false;
    bool explicitRanges = false;
    bool snapRangeToTicks = true;
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    double xScale = 0.0;
    double yScale = 0.0;
    std::int32_t xOrigin = 0;
    std::int32_t yOrigin = 0;
    Rect plotRect;
    Color foregroundColor = Black;
    Color backgroundColor = White;
    bool clipToPlotArea = false;
    std::array<ElementReader, ElementTypeCount> readers{};

    // Working values of the render in progress.
    double effectiveSize = 1.0;
    std::int32_t markerUnit = 1;

  private:
    struct ClipPoint {
        double x = 0.0;
        double y = 0.0;
        bool inside = false;
    };

    ElementReader ReaderFor(std::int32_t type) const;
    bool Inside(double x, double y) const;
    bool Crossing(int edge, double& crossX, double& crossY) const;
    void DrawAnnotations();
    void DrawSeries(std::int32_t i);
    void DrawSeriesPolyline(std::int32_t i);
    void DrawWideLinesAndSymbols(std::int32_t i);

    ClipPoint previous;
    ClipPoint current;
    Point device;
    double slope = 0.0;
};

}  // namespace sonotime
