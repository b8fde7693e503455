#pragma once

#include <cstdint>

#include "Geometry.h"

namespace sonotime {

enum AnnotationFlag : std::int32_t {
    AnnotVertical = 0x1,    // vertical line through the plot
    AnnotHorizontal = 0x2,  // horizontal line through the plot
    AnnotSquare = 0x4,      // square outline around the point
};

enum AnnotationKind : std::int32_t {
    AnnotationAtData = 0,    // position in data coordinates
    AnnotationAtDevice = 1,  // position in device coordinates, converted by Render
};

// A fixed mark of a plot.
struct PlotAnnotation {
    std::int32_t kind = AnnotationAtData;
    double x = 0.0;
    double y = 0.0;
    std::int32_t flags = 0;
    Color color = 0;
};

}  // namespace sonotime
