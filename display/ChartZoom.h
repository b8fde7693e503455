#pragma once

#include "SignalColumns.h"

namespace sonotime {

// The chart's zoom and pan over a run: spans of time kept inside the run's own, and never
// narrower than a few values, so that a zoom always shows a line between values.
struct ChartZoom {
    // The fewest sample periods a zoomed chart spans.
    static constexpr double FewestPeriods = 8.0;
    // How much one step of the keys or a notch of the wheel zooms.
    static constexpr double StepFactor = 1.5;
    // How much of the span one press of Left or Right moves it.
    static constexpr double PanFraction = 0.25;

    // `shown` zoomed by `factor` (below 1 in, above 1 out) about the instant `at`, which stays
    // where it was on the axis, then kept inside `whole`.
    static TimeSpan Zoomed(TimeSpan shown, TimeSpan whole, double factor, double at, double period);
    // `shown` moved by `by` seconds (negative: earlier), kept inside `whole`.
    static TimeSpan Panned(TimeSpan shown, TimeSpan whole, double by);
    // `span` moved inside `whole` (and cut to it where it is longer).
    static TimeSpan Inside(TimeSpan span, TimeSpan whole);
    // Passages from the first entry `first` to `last`, with room before and after of the
    // longest dark time `dark`, and at least a few sample periods of it. With `endsAtLast`
    // (the last passage has no exit and is drawn up to `last`, where its sound ends) no room
    // follows it.
    static TimeSpan AroundPassages(double first, double last, double dark, double period,
                                   bool endsAtLast);
};

}  // namespace sonotime
