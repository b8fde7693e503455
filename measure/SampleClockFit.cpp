#include "SampleClockFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sonotime {
namespace {

constexpr int Pieces = 10;

// A stamp as frames since the first one and seconds above the line of the nominal rate: the
// numbers stay small, so the slope keeps its digits.
struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Line {
    double intercept = 0.0;
    double slope = 0.0;  // seconds a frame beyond the nominal period
    double At(double x) const { return intercept + slope * x; }
};

double Cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Of the lines below every point, the one highest above their mean frame: the edge of the
// lower hull that spans it.
Line FloorLine(std::span<const Point> points) {
    std::vector<Point> hull;
    for (const Point& point : points) {
        while (hull.size() >= 2 && Cross(hull[hull.size() - 2], hull.back(), point) <= 0.0) {
            hull.pop_back();
        }
        hull.push_back(point);
    }
    double meanX = 0.0;
    for (const Point& point : points) {
        meanX += point.x;
    }
    meanX /= static_cast<double>(points.size());
    for (std::size_t i = 0; i + 1 < hull.size(); ++i) {
        if (hull[i + 1].x >= meanX || i + 2 == hull.size()) {
            const double slope = (hull[i + 1].y - hull[i].y) / (hull[i + 1].x - hull[i].x);
            return {hull[i].y - slope * hull[i].x, slope};
        }
    }
    return {};
}

double RateOf(const Line& line, std::int32_t nominalRate) {
    return 1.0 / (1.0 / nominalRate + line.slope);
}

// `pattern` takes one or two numbers.
std::string Format(const char* pattern, double a, double b) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

ClockCalibration Refused(ClockCalibration result, std::string problem) {
    result.problem = std::move(problem);
    return result;
}

}  // namespace

ClockCalibration SampleClockFit::Fit(std::span<const ArrivalStamp> stamps,
                                     std::int32_t nominalRate) {
    ClockCalibration result;
    result.nominalRate = nominalRate;
    const char* const tooLittle = "too little sound came in to measure the rate";
    if (stamps.size() < 3 || nominalRate <= 0) {
        return Refused(result, tooLittle);
    }
    const ArrivalStamp& first = stamps.front();
    result.seconds = static_cast<double>(stamps.back().monotonicNanos - first.monotonicNanos) / 1e9;
    std::vector<Point> points;
    points.reserve(stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const ArrivalStamp& stamp = stamps[i];
        const double at = static_cast<double>(stamp.monotonicNanos - first.monotonicNanos) / 1e9;
        if (i > 0) {
            const ArrivalStamp& previous = stamps[i - 1];
            const double interval =
                static_cast<double>(stamp.monotonicNanos - previous.monotonicNanos) / 1e9;
            const double step =
                static_cast<double>((stamp.realtimeNanos - stamp.monotonicNanos) -
                                    (previous.realtimeNanos - previous.monotonicNanos)) /
                1e9;
            if (std::abs(step) > MaxClockStepSeconds + 500e-6 * interval) {
                return Refused(result, Format("the system clock was set during the calibration "
                                              "(by %+.3f s at %.0f s); calibrate again",
                                              step, at));
            }
            if (interval > MaxSilenceSeconds) {
                return Refused(result, Format("the input delivered no sound for %.1f s (at %.0f "
                                              "s); the rate cannot be measured across it",
                                              interval, at - interval));
            }
            if (stamp.frames <= previous.frames) {
                continue;
            }
        }
        const double x = static_cast<double>(stamp.frames - first.frames);
        points.push_back({x, at - x / nominalRate});
    }
    if (result.seconds < MinSeconds || points.size() < 3) {
        return Refused(result, tooLittle);
    }

    Line line = FloorLine(points);
    // A device may begin with a burst of what it held before the first call (seconds of it,
    // through a sound server): those frames came late all at once, and the capture proper
    // begins where the points first reach the line.
    const auto settled = std::find_if(points.begin(), points.end(), [&](const Point& point) {
        return point.y - line.At(point.x) <= MaxJumpSeconds;
    });
    if (settled != points.begin()) {
        points.erase(points.begin(), settled);
        const Point origin = points.front();
        for (Point& point : points) {
            point.x -= origin.x;
            point.y -= origin.y;
        }
        if (points.size() < 3 || points.back().x / nominalRate < MinSeconds) {
            return Refused(result, tooLittle);
        }
        line = FloorLine(points);
        result.seconds = points.back().x / nominalRate + points.back().y;
    }
    result.measuredRate = RateOf(line, nominalRate);
    result.ppm = ClockCalibration::PpmOf(result.measuredRate, nominalRate);

    // The lowest point of each tenth lies on the line where the delays reach their floor
    // steadily; a tenth far above it had its frames arrive late all along: frames were lost
    // before it (or the input jumped ahead after it).
    const double span = points.back().x;
    std::array<double, Pieces> lowest;
    lowest.fill(INFINITY);
    for (const Point& point : points) {
        const int piece = std::min(Pieces - 1, static_cast<int>(point.x / span * Pieces));
        lowest[piece] = std::min(lowest[piece], point.y - line.At(point.x));
    }
    double sumSquares = 0.0;
    int filled = 0;
    for (const double low : lowest) {
        if (std::isfinite(low)) {
            if (low > MaxJumpSeconds) {
                return Refused(result,
                               Format("the input jumped: part of the sound came %.0f ms late "
                                      "against the rest (frames lost); calibrate again",
                                      low * 1e3, 0.0));
            }
            sumSquares += low * low;
            ++filled;
        }
    }
    const double floorRoughness = std::sqrt(sumSquares / std::max(filled, 1));
    const double fromFloor = floorRoughness * std::sqrt(12.0 / Pieces) / result.seconds * 1e6;

    const auto middle = std::find_if(points.begin(), points.end(),
                                     [&](const Point& point) { return point.x >= span / 2; });
    double fromHalves = 0.0;
    if (middle - points.begin() >= 2 && points.end() - middle >= 2) {
        const double firstHalf = ClockCalibration::PpmOf(
            RateOf(FloorLine({points.data(), static_cast<std::size_t>(middle - points.begin())}),
                   nominalRate),
            nominalRate);
        std::vector<Point> secondPoints(middle, points.end());
        const double secondHalf =
            ClockCalibration::PpmOf(RateOf(FloorLine(secondPoints), nominalRate), nominalRate);
        fromHalves = std::abs(firstHalf - secondHalf) / 2.0;
    }
    // A microsecond at either end is as close as the clocks are read.
    const double fromReading = 1e-6 / result.seconds * 1e6;
    result.uncertaintyPpm = std::max({fromFloor, fromHalves, fromReading});
    return result;
}

}  // namespace sonotime
