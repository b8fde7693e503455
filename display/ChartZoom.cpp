/*
 * Computes the chart's spans of time: zooming and panning first work out a free span, then Inside
 * shifts it back into the run without changing its length.
 */
#include "ChartZoom.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

TimeSpan ChartZoom::Zoomed(TimeSpan shown, TimeSpan whole, double factor, double at,
                           double period) {
    // A run shorter than the minimum lowers it to the run's own length.
    const double shortest = std::min(FewestPeriods * period, whole.Length());
    const double length = std::max(shown.Length() * factor, shortest);
    // The instant under the pointer keeps its place on the axis.
    const double share = shown.Length() > 0 ? (at - shown.start) / shown.Length() : 0.5;
    // For 0 to 10 s, factor 0.5 and `at` 4, the share is 0.4 and the result 2 to 7 s.
    const double start = at - std::clamp(share, 0.0, 1.0) * length;
    return Inside({start, start + length}, whole);
}

TimeSpan ChartZoom::Panned(TimeSpan shown, TimeSpan whole, double by) {
    return Inside({shown.start + by, shown.end + by}, whole);
}

TimeSpan ChartZoom::Inside(TimeSpan span, TimeSpan whole) {
    const double length = span.Length();
    // The negated test also sends a NaN length to the whole run.
    if (!(length < whole.Length())) {
        return whole;
    }
    if (span.start < whole.start) {
        return {whole.start, whole.start + length};
    }
    if (span.end > whole.end) {
        return {whole.end - length, whole.end};
    }
    return span;
}

TimeSpan ChartZoom::AroundPassages(double first, double last, double dark, double period,
                                   bool endsAtLast) {
    const double room = std::max(dark, FewestPeriods * period);
    const double end = endsAtLast ? std::max(last, first + room) : std::max(last, first) + room;
    return {first - room, end};
}

}  // namespace sonotime
