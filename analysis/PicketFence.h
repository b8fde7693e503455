#pragma once

#include <span>
#include <vector>

#include "LineFit.h"

namespace sonotime {

// A striped card (picket fence) passing the gate: successive entries are one
// stripe spacing S apart in distance, so each pair of entry times gives the mean
// velocity S / (t[i+1] - t[i]) over the pair, which under a constant acceleration
// is the velocity at the middle of the pair. The slope of the line v(t) through
// these is the acceleration.
struct PicketFence {
    struct Row {
        double time;      // middle of the pair, s
        double interval;  // t[i+1] - t[i], s
        double velocity;  // m/s
        int first = 0;    // the pair's first entry: passage `first` and `first` + 1
        // Either passage of the pair is left out: the row stays, the fit passes it by.
        bool leftOut = false;
    };
    std::vector<Row> rows;
    LineFit fit;  // slope: acceleration in m/s^2; intercept: velocity at t = 0

    // Pairs whose interval is not positive and finite give no row. `leftOut`: passages, in
    // ascending order, whose pairs the fit leaves out.
    static PicketFence From(std::span<const double> entryTimes, double stripeSpacing,
                            std::span<const int> leftOut = {});
};

}  // namespace sonotime
