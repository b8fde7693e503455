// Any finite values are drawn without overflow: device coordinates stay in a range
// that integer arithmetic and the drawing surfaces handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Plot.h"
#include "RecordingSurface.h"

namespace sonotime {
namespace {

// The coordinates of every drawing call (text and colours left out).
std::vector<long long> DrawnCoordinates(const RecordingSurface& surface) {
    std::vector<long long> numbers;
    for (const char* name :
         {"MoveTo", "LineTo", "Polyline", "Polygon", "Rectangle", "Ellipse", "TextOut"}) {
        for (const std::string& call : surface.CallsStartingWith(name)) {
            // Cutting at the first quote keeps the digits of a label out of the result:
            // TextOut(36,288,"0") gives 36 and 288, not a third number.
            const std::string geometry = call.substr(0, call.find('"'));
            const char* at = geometry.c_str();
            while (*at != '\0') {
                char* end = nullptr;
                const long long value = std::strtoll(at, &end, 10);
                // strtoll leaves end at the start when no number begins there, so names, brackets
                // and commas are stepped over one character at a time. Polyline(3,4)(5,-6) yields
                // 3, 4, 5 and -6.
                if (end == at) {
                    ++at;
                } else {
                    numbers.push_back(value);
                    at = end;
                }
            }
        }
    }
    return numbers;
}

TEST(PlotExtremeValuesTest, AnyFiniteValuesAreDrawnInsideTheSafeRange) {
    constexpr double Smallest = std::numeric_limits<double>::denorm_min();  // 4.9e-324
    constexpr double Largest = std::numeric_limits<double>::max();
    struct Values {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
    };
    // The rows strain different steps of the arithmetic. Equal values leave a range of no width,
    // and the span from -Largest to Largest overflows a double. In the last row the times are
    // neighbouring doubles, since 1 + 2.3e-16 rounds to the next value above 1.
    const std::vector<Values> values = {
        // A flag length of 1e-300 m: every passage's speed alike and tiny.
        {"equal tiny speeds", {0.5, 1.0, 1.5}, {2e-300, 2e-300, 2e-300}},
        {"equal smallest speeds", {0.5, 1.0, 1.5}, {Smallest, Smallest, Smallest}},
        {"equal huge speeds", {0.5, 1.0, 1.5}, {1e300, 1e300, 1e300}},
        {"huge speeds", {1, 2, 3}, {1e300, 2e300, 1.5e300}},
        {"tiny speeds", {1, 2, 3}, {1e-300, 3e-300, 2e-300}},
        {"the smallest speeds", {1, 2, 3}, {Smallest, 2 * Smallest, Smallest}},
        {"the smallest beside 1", {1, 2, 3}, {Smallest, 1.0, Smallest}},
        {"the largest of both signs", {1, 2, 3}, {-Largest, Largest, 0.0}},
        {"huge times", {1e300, 2e300, 3e300}, {1, 2, 3}},
        {"times a denormal apart", {1, 1 + 2.3e-16, 1 + 4.5e-16}, {1, 2, 3}},
    };
    const std::int32_t styles[] = {
        StyleLines | StyleSquare,
        StyleLines,
        StyleBars,
        StyleTopMarks | StyleBottomMarks | StyleEventLine | StyleCircle,
        StyleCross | StyleTriangleUp | StyleDiamond,
    };
    for (const Values& v : values) {
        for (const std::int32_t style : styles) {
            for (const bool explicitRanges : {false, true}) {
                // Ten rows, five styles and two range modes make 100 plots, so a failure has to
                // name its combination.
                SCOPED_TRACE(std::string(v.name) + ", style " + std::to_string(style) +
                             (explicitRanges ? ", fixed ranges" : ", automatic ranges"));
                RecordingSurface surface;
                Plot plot(&surface, Rect{0, 0, 640, 480});
                plot.AddSeriesXY(static_cast<std::int32_t>(v.x.size()), v.x.data(), v.y.data(),
                                 style, 0);
                // The annotation sits on the second data point, which sends the same extreme
                // values through the annotation code as well.
                plot.AddAnnotation(v.x[1], v.y[1], AnnotHorizontal | AnnotVertical | AnnotSquare,
                                   0);
                // SetRanges must follow AddSeriesXY, because adding a series returns the plot to
                // automatic ranges. With 0 to 1 fixed, a value of 1e300 lies far outside the plot
                // and has to be clipped or held.
                if (explicitRanges) {
                    plot.SetRanges(0.0, 1.0, 0.0, 1.0);
                }
                plot.SetAxisTitles("time [s]", "v [m/s]");
                plot.Render();
                for (const long long c : DrawnCoordinates(surface)) {
                    // Symbols, ticks and bars add offsets to a coordinate after the mapping has
                    // held it at MaxDeviceCoordinate; the extra 1000 allows for them.
                    ASSERT_LE(std::llabs(c), MaxDeviceCoordinate + 1000);
                }
            }
        }
    }
}

}  // namespace
}  // namespace sonotime
