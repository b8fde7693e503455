/*
 * Checks the state a Plot keeps between calls: settings, series, annotations, ranges and the
 * mapping between data and device units. Most tests set or read the public fields directly and
 * never render, so origins and scales are filled in by hand where a mapping is needed. The order
 * of calls matters in several of them, since adding a series cancels explicit ranges and zooming
 * needs a mapping to be present.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Plot.h"
#include "RecordingSurface.h"

namespace sonotime {
namespace {

class PlotModelTest : public ::testing::Test {
  protected:
    // The plot is given the surface's address, so the surface is declared first: it is then built
    // before the plot and destroyed after it.
    RecordingSurface surface;
    Plot plot{&surface, Rect{0, 0, 500, 300}};
};

TEST_F(PlotModelTest, ConstructionGivesTheDefaults) {
    EXPECT_EQ(plot.seriesCount, 0);
    EXPECT_EQ(plot.annotationCount, 0);
    EXPECT_EQ(plot.marginDivisorX, 40);
    EXPECT_EQ(plot.marginDivisorY, 40);
    EXPECT_EQ(plot.xMin, 0.0);
    EXPECT_EQ(plot.xMax, 1.0);
    EXPECT_EQ(plot.yMin, 0.0);
    EXPECT_EQ(plot.yMax, 1.0);
    EXPECT_FALSE(plot.gridOn);
    EXPECT_EQ(plot.gridPenStyle, PenDot);
    EXPECT_EQ(plot.gridColor, 0xC0C0C0u);
    EXPECT_EQ(plot.foregroundColor, 0u);
    EXPECT_EQ(plot.backgroundColor, 0xFFFFFFu);
    EXPECT_EQ(plot.sizeFactor, 1.0);
    EXPECT_TRUE(plot.snapRangeToTicks);
    EXPECT_FALSE(plot.clipToPlotArea);
    EXPECT_FALSE(plot.explicitRanges);
    // A scale of 0 means that there is no mapping yet; ZoomToRect leaves the ranges alone in that
    // state.
    EXPECT_EQ(plot.xScale, 0.0);
    EXPECT_EQ(plot.yScale, 0.0);
}

TEST_F(PlotModelTest, ResetSettingsKeepsExplicitRangesAndMapping) {
    plot.SetRanges(0, 10, 0, 5);
    plot.xScale = 3.0;
    plot.EnableGrid();
    plot.SetAxisTitles("t", "v");
    plot.ResetSettings();
    EXPECT_TRUE(plot.explicitRanges);
    EXPECT_EQ(plot.xScale, 3.0);
    EXPECT_FALSE(plot.gridOn);
    EXPECT_TRUE(plot.xTitle.empty());
    // The limits themselves return to their defaults, here from 10 to 1, although explicitRanges
    // stays set.
    EXPECT_EQ(plot.xMax, 1.0);
}

TEST_F(PlotModelTest, EveryElementTypeCodeReadsItsType) {
    const float floats[] = {0.0f, 1.5f};
    const double doubles[] = {0.0, -2.25};
    const std::int8_t int8s[] = {0, -7};
    const std::uint8_t uint8s[] = {0, 250};
    const std::int16_t int16s[] = {0, -30000};
    const std::uint16_t uint16s[] = {0, 60000};
    const std::int32_t int32s[] = {0, -2000000000};
    const std::uint32_t uint32s[] = {0, 4000000000u};
    struct Case {
        std::int32_t type;
        const void* data;
        double expected;
    };
    // Element 1 is the one read, and element 0 is zero in every array, so a wrong index shows. The
    // values also tell signed from unsigned: -7 read as an unsigned byte would be 249. Codes 11
    // and 12 give 1 at index 1 without an array, and codes outside the list, 13 and -1, read
    // unsigned bytes.
    const Case cases[] = {
        {0, floats, 1.5},
        {1, doubles, -2.25},
        {2, doubles, -2.25},
        {3, int8s, -7},
        {4, uint8s, 250},
        {5, int16s, -30000},
        {6, uint16s, 60000},
        {7, int32s, -2000000000},
        {8, uint32s, 4000000000.0},
        {9, int32s, -2000000000},
        {10, uint32s, 4000000000.0},
        {11, nullptr, 1},
        {12, nullptr, 1},
        {13, uint8s, 250},
        {-1, uint8s, 250},
    };
    for (const Case& c : cases) {
        Plot p(&surface, Rect{0, 0, 100, 100});
        p.AddSeriesXY(2, c.data, c.data, 0, 0, c.type, c.type);
        EXPECT_EQ(p.PointX(0, 1), c.expected) << "type " << c.type;
        EXPECT_EQ(p.PointY(0, 1), c.expected) << "type " << c.type;
    }
}

double Twice(double v) {
    return 2 * v;
}
double PlusTen(double v) {
    return v + 10;
}

TEST_F(PlotModelTest, StridesAndTransformsApplyToArrayReads) {
    // Both axes share one array with a stride of 2, y starting one element later. Point 2 reads
    // elements 4 and 5, so x is 2 * 3 = 6 and y is 300 + 10 = 310.
    const std::int16_t interleaved[] = {1, 100, 2, 200, 3, 300};
    plot.AddSeriesXY(3, interleaved, interleaved + 1, 0, 0, ElementInt16, ElementInt16, 2, 2,
                     &Twice, &PlusTen);
    EXPECT_EQ(plot.PointX(0, 2), 6.0);
    EXPECT_EQ(plot.PointY(0, 2), 310.0);
}

TEST_F(PlotModelTest, EvenSeriesComputesXWithoutItsTransform) {
    const double y[] = {1, 2, 3, 4, 5};
    // The x stride multiplies the index, so point 1 lies at 2.0 + 0.5 * 2 = 3.0. Had Twice been
    // applied it would be 6.0. For y the stride picks elements 0, 2 and 4.
    plot.AddSeriesEven(3, 2.0, 0.5, y, 0, 0, ElementDouble, 2, 2, &Twice, nullptr);
    EXPECT_EQ(plot.PointX(0, 0), 2.0);
    EXPECT_EQ(plot.PointX(0, 1), 3.0);
    EXPECT_EQ(plot.PointX(0, 2), 4.0);
    EXPECT_EQ(plot.PointY(0, 2), 5.0);
}

TEST_F(PlotModelTest, AddsBeyondTheCapacitiesAreIgnored) {
    const double y[] = {1};
    for (int i = 0; i < Plot::MaxSeries; ++i) {
        plot.AddSeriesEven(1, 0, 1, y, StyleLines, 0);
    }
    plot.SetRanges(0, 1, 0, 1);
    // The style differs from that of the stored series, so overwriting the last slot would be
    // noticed below.
    plot.AddSeriesEven(1, 7, 1, y, StyleBars, 0xFF);
    EXPECT_EQ(plot.seriesCount, Plot::MaxSeries);
    EXPECT_TRUE(plot.explicitRanges) << "the ignored add must not clear the explicit ranges";
    EXPECT_EQ(plot.series[Plot::MaxSeries - 1].style, StyleLines);

    for (int i = 0; i < Plot::MaxAnnotations; ++i) {
        EXPECT_EQ(plot.AddAnnotation(i, i, AnnotSquare, 0), 0);
    }
    // Both ways of adding an annotation share one capacity and report a full plot by returning 1,
    // where a stored one returns 0.
    EXPECT_EQ(plot.AddAnnotation(1, 1, AnnotSquare, 0), 1);
    EXPECT_EQ(plot.AddDeviceAnnotation(1, 1, AnnotSquare, 0), 1);
    EXPECT_EQ(plot.annotationCount, Plot::MaxAnnotations);
}

TEST_F(PlotModelTest, SetLastSeriesPenNeedsASeries) {
    plot.SetLastSeriesPen(3, 0xFF);  // no series: ignored
    const double y[] = {1};
    plot.AddSeriesEven(1, 0, 1, y, StyleLines, 0x00FF00);
    EXPECT_EQ(plot.series[0].penWidth, 1);
    plot.SetLastSeriesPen(3, 0xFF);
    EXPECT_EQ(plot.series[0].penWidth, 3);
    EXPECT_EQ(plot.series[0].color, 0xFFu);
}

TEST_F(PlotModelTest, SizeFactorIsKeptInsideTheOpenInterval) {
    const struct {
        double factor;
        double stored;
    } cases[] = {{0.5, 1.0}, {500, 1.0}, {0.5000001, 0.5000001}, {499.9, 499.9}, {-3, 1.0}};
    // Factors at or beyond 0.5 and 500 fall back to 1.0; they are not moved to the nearest limit.
    for (const auto& c : cases) {
        Plot p(&surface, Rect{0, 0, 100, 100});
        p.SetSizeFactor(c.factor);
        EXPECT_EQ(p.sizeFactor, c.stored) << c.factor;
    }
}

TEST_F(PlotModelTest, SetRangesOrdersAndNeedsNonEmptyRanges) {
    // Each pair is put in order and stored even when the other axis is refused. The flag needs
    // both axes to have some width, and 3 to 3 has none.
    plot.SetRanges(5, 1, 3, 3);
    EXPECT_EQ(plot.xMin, 1.0);
    EXPECT_EQ(plot.xMax, 5.0);
    EXPECT_EQ(plot.yMin, 3.0);
    EXPECT_EQ(plot.yMax, 3.0);
    EXPECT_FALSE(plot.explicitRanges);

    plot.SetRanges(5, 1, 4, 3);
    EXPECT_TRUE(plot.explicitRanges);
    const double y[] = {1};
    plot.AddSeriesEven(1, 0, 1, y, StyleLines, 0);
    EXPECT_FALSE(plot.explicitRanges) << "adding a series returns to automatic ranges";
}

TEST_F(PlotModelTest, MappingTruncatesTowardZero) {
    plot.xOrigin = 0;
    plot.xScale = 1.0;
    plot.yOrigin = 100;
    plot.yScale = 2.0;
    EXPECT_EQ(plot.DataToDeviceX(10.9), 10);
    EXPECT_EQ(plot.DataToDeviceX(-0.5), 0);
    // Device y grows downwards, so the scaled value is subtracted: 100 - 2 * 0.25 = 99.5, cut to
    // 99. For x, -0.5 becomes 0 where rounding down would give -1.
    EXPECT_EQ(plot.DataToDeviceY(0.25), 99);
    EXPECT_EQ(plot.DeviceToDataX(7), 7.0);
    EXPECT_EQ(plot.DeviceToDataY(90), 5.0);
    // Far outside any surface the device coordinate is held at the safe range's end.
    EXPECT_EQ(plot.DataToDeviceX(1e300), MaxDeviceCoordinate);
    EXPECT_EQ(plot.DataToDeviceY(1e300), -MaxDeviceCoordinate);
}

TEST_F(PlotModelTest, ZoomNeedsAMappingAndOrdersTheCorners) {
    plot.ZoomToRect(0, 0, 10, 10);
    EXPECT_FALSE(plot.explicitRanges) << "no mapping before the first render";

    plot.xOrigin = 100;
    plot.xScale = 10;
    plot.yOrigin = 200;
    plot.yScale = 20;
    // The corners come in reverse x order. Device x 120 and 150 map to (120 - 100) / 10 = 2 and 5;
    // device y 180 and 100 map to (200 - 180) / 20 = 1 and 5.
    plot.ZoomToRect(150, 180, 120, 100);
    EXPECT_EQ(plot.xMin, 2.0);
    EXPECT_EQ(plot.xMax, 5.0);
    EXPECT_EQ(plot.yMin, 1.0);
    EXPECT_EQ(plot.yMax, 5.0);
    EXPECT_TRUE(plot.explicitRanges);
}

TEST_F(PlotModelTest, AutomaticRangesCoverAllPoints) {
    const double x[] = {1, 3, 2};
    const double y[] = {5, 2, 9};
    plot.AddSeriesXY(3, x, y, StyleLines, 0);
    plot.ApplyAutomaticRanges();
    EXPECT_EQ(plot.xMin, 1.0);
    EXPECT_EQ(plot.xMax, 3.0);
    EXPECT_EQ(plot.yMin, 2.0);
    EXPECT_EQ(plot.yMax, 9.0);

    plot.series[0].style = StyleBars;
    plot.ApplyAutomaticRanges();
    // Bars need room beside the outer points. The numbers fit a margin of 5 % taken one side after
    // the other: 1 - 0.05 * 2 = 0.9, then 3 + 0.05 * (3 - 0.9) = 3.105.
    EXPECT_DOUBLE_EQ(plot.xMin, 0.9);
    EXPECT_DOUBLE_EQ(plot.xMax, 3.105);
}

TEST_F(PlotModelTest, AutomaticRangesOfEvenSeriesUseTheirEnds) {
    const double first[] = {4, -1, 2};
    const double second[] = {0.5, 8};
    plot.AddSeriesEven(3, 10, 2, first, StyleLines, 0);
    plot.AddSeriesEven(2, -3, 1, second, StyleLines, 0);
    // The x range needs just the computed ends, 10 + 2 * 2 = 14 for the first series and -3 for
    // the second. For y the elements are searched, as the extremes -1 and 8 show.
    plot.ApplyAutomaticRanges();
    EXPECT_EQ(plot.xMin, -3.0);
    EXPECT_EQ(plot.xMax, 14.0);
    EXPECT_EQ(plot.yMin, -1.0);
    EXPECT_EQ(plot.yMax, 8.0);
}

TEST_F(PlotModelTest, EmptySeriesAutoscalesToItsFirstElement) {
    const double y[] = {7};
    // Element 0 is read as the seed of the range even for a count of 0, so an array that is passed
    // must hold at least one element.
    plot.AddSeriesEven(0, 1, 1, y, StyleLines, 0);
    plot.ApplyAutomaticRanges();
    EXPECT_EQ(plot.yMin, 7.0);
    EXPECT_EQ(plot.yMax, 7.0);
    // The computed end at index -1 lies below the seed and does not lower xMin.
    EXPECT_EQ(plot.xMin, 1.0);
    EXPECT_EQ(plot.xMax, 1.0);
}

TEST_F(PlotModelTest, SeriesWithoutArrayReadsZeroInsteadOfCrashing) {
    plot.AddSeriesXY(0, nullptr, nullptr, StyleLines, 0);
    EXPECT_EQ(plot.PointX(0, 0), 0.0);
    EXPECT_EQ(plot.PointY(0, 0), 0.0);
    // The seed read gives 0 on both axes, and a range of 0 to 0 is widened before the ticks are
    // chosen, so Render still succeeds.
    EXPECT_EQ(plot.Render(), 1);
}

}  // namespace
}  // namespace sonotime
