#pragma once

#include <vector>

#include "Geometry.h"
#include "ReducedValues.h"
#include "SignalColumns.h"

namespace sonotime {

// What the chart needs to draw any span of the shown run, its room, and what it last drew.
struct RunChart {
    // The shown run's kept values, gate A's and with two gates gate B's; null while they are
    // not held (a run being measured zooms over the engine's window instead).
    const ReducedValues* gateA = nullptr;
    const ReducedValues* gateB = nullptr;

    // Room kept between paints.
    SignalColumns columnsA;
    SignalColumns columnsB;
    // The marks at each gate's crossings inside the span: they grow to the most a paint has
    // drawn and are then reused.
    struct Marks {
        std::vector<double> times;
        std::vector<double> levels;
    };
    Marks marksA;
    Marks marksB;

    // What the chart showed on the last paint: the plot's data area, the span of time across
    // it, the run's whole span, and the time between two values. Not drawn: nothing to zoom.
    struct Shown {
        bool drawn = false;
        Rect outer;  // the plot with its axes and their numbers
        Rect box;    // the frame the axes draw, which the band lines cross
        Rect area;   // the values' area: span.start at its left, span.end at its right
        TimeSpan span;
        TimeSpan whole;
        double period = 0.0;
    };
    Shown shown;
};

}  // namespace sonotime
