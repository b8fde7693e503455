/*
 * Computes a decaying 3 Hz sine over one second, finds where it rises through a threshold, and
 * hands both to a Plot together with bars and annotations. The data is prepared first, then the
 * frame is drawn on the surface, and Render comes last, after series, ranges and titles are set.
 */
#include "SamplePlot.h"

#include <array>
#include <cmath>

#include "Plot.h"

namespace sonotime {

int DrawSamplePlot(DrawingSurface& surface, const Rect& area) {
    constexpr int SignalCount = 2000;
    constexpr double SamplePeriod = 0.0005;
    constexpr double Threshold = 0.2;
    // Static storage is shared between calls, and each call refills it.
    static std::array<double, SignalCount> signal;
    for (int k = 0; k < SignalCount; ++k) {
        const double t = k * SamplePeriod;
        signal[k] = 0.8 * std::exp(-t) * std::sin(2 * 3.14159265358979 * 3 * t);
    }
    // Rising crossings of the threshold, interpolated between samples.
    static std::array<double, 8> crossingTimes;
    static std::array<double, 8> crossingLevels;
    int crossings = 0;
    // Starts at 1 because each test looks back one sample. The cap of 8 matches the array size;
    // this signal gives three crossings.
    for (int k = 1; k < SignalCount && crossings < 8; ++k) {
        if (signal[k - 1] < Threshold && signal[k] >= Threshold) {
            // Levels 0.19 and 0.21 around 0.2 give 0.5, half a period after sample k - 1. The
            // strict rise in the test keeps the divisor above zero.
            const double fraction = (Threshold - signal[k - 1]) / (signal[k] - signal[k - 1]);
            crossingTimes[crossings] = (k - 1 + fraction) * SamplePeriod;
            crossingLevels[crossings] = Threshold;
            ++crossings;
        }
    }
    // Bars of the envelope every 0.1 s, standing on the bottom of the range.
    static std::array<double, 10> barTimes;
    static std::array<double, 10> barHeights;
    for (int k = 0; k < 10; ++k) {
        barTimes[k] = 0.05 + 0.1 * k;
        // The first bar, at 0.05 s, reaches about -0.62.
        barHeights[k] = -1 + 0.4 * std::exp(-barTimes[k]);
    }

    // Framed as the displays frame their plots: a sunken edge, the plot 3 units inside it.
    surface.DrawEdge(area, surface.IsPrinting() ? EdgeForm::Flat : EdgeForm::Sunken);
    const Rect inside{area.left + 3, area.top + 3, area.right - 3, area.bottom - 3};

    Plot plot(&surface, inside);
    plot.AddAnnotation(0, Threshold, AnnotHorizontal, 0x00A000);
    plot.AddAnnotation(0.5, 0.55, AnnotSquare | AnnotVertical, 0xC000C0);
    plot.AddSeriesXY(10, barTimes.data(), barHeights.data(), StyleBars, 0xA0E0FF);
    plot.AddSeriesEven(SignalCount, 0, SamplePeriod, signal.data(), StyleLines, 0x800000);
    plot.SetLastSeriesPen(2, 0x800000);
    plot.AddSeriesXY(crossings, crossingTimes.data(), crossingLevels.data(),
                     StyleTopMarks | StyleTriangleDown | StyleEventLine, 0x0000FF);
    plot.AddSeriesXY(crossings, crossingTimes.data(), crossingLevels.data(),
                     StyleCircle | StyleCross, 0x000000);
    // The last sample, at 0.9995 s, falls just inside the right end.
    plot.SetRanges(-0.05, 1.0, -1, 1);
    plot.SetAxisTitles("Time (s)", "Amplitude");
    plot.EnableGrid();
    plot.SetSizeFactor(1.2);
    return plot.Render();
}

}  // namespace sonotime
