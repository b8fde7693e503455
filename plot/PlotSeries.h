#pragma once

#include <cstdint>

#include "ElementReader.h"
#include "Geometry.h"

namespace sonotime {

// Style bits of a series: how its points are drawn.
enum SeriesStyle : std::int32_t {
    StyleCircle = 0x1,         // filled circle at each point
    StyleSquare = 0x2,         // filled square at each point
    StyleDiamond = 0x4,        // filled diamond at each point
    StyleCross = 0x8,          // diagonal cross at each point
    StyleTriangleUp = 0x10,    // narrow filled triangle, apex on the point, base below
    StyleTriangleDown = 0x20,  // the same with its base above
    StyleBars = 0x40,          // a bar from the bottom of the y range up to each point
    StyleTopMarks = 0x80,      // the point's symbols on the top edge of the plot instead
    StyleBottomMarks = 0x100,  // the same on the bottom edge
    StyleEventLine = 0x200,    // a vertical line through the plot at the point's x
    StyleLines = 0x8000,       // consecutive points joined by lines
};

// A function applied to every value read from a series array.
using Transform = double (*)(double);

double IdentityTransform(double value);

// One data series. The arrays belong to the caller and are read in place during Render.
struct PlotSeries {
    std::int32_t count = 0;
    const void* xData = nullptr;  // none for an even series
    const void* yData = nullptr;
    double x0 = 0.0;  // x of point 0 of an even series
    double dx = 1.0;  // x step of an even series
    std::int32_t style = 0;
    Color color = 0;
    std::int32_t penWidth = 1;
    ElementReader xReader = &ReadIndex;
    ElementReader yReader = &ReadDouble;
    std::int32_t xStride = 1;
    std::int32_t yStride = 1;
    Transform xTransform = &IdentityTransform;
    Transform yTransform = &IdentityTransform;
};

}  // namespace sonotime
