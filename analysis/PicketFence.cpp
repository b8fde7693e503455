/*
 * Turns successive entry times into velocities at the middle of each pair and fits a line through
 * them; pairs touching a left-out passage stay as rows but do not reach the fit.
 */
#include "PicketFence.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

PicketFence PicketFence::From(std::span<const double> entryTimes, double stripeSpacing,
                              std::span<const int> leftOut) {
    const auto isLeftOut = [&](std::size_t passage) {
        // The binary search is why `leftOut` must come in ascending order.
        return std::binary_search(leftOut.begin(), leftOut.end(), static_cast<int>(passage));
    };
    PicketFence fence;
    std::vector<double> times;
    std::vector<double> velocities;
    for (std::size_t i = 0; i + 1 < entryTimes.size(); ++i) {
        const double interval = entryTimes[i + 1] - entryTimes[i];
        const double velocity = stripeSpacing / interval;
        // Negated so that a NaN interval is skipped too.
        if (!(interval > 0.0) || !std::isfinite(velocity)) {
            continue;
        }
        const double middle = entryTimes[i] + interval / 2.0;
        // One passage belongs to two pairs: leaving out passage 2 takes rows 1 and 2 from the fit.
        const bool out = !leftOut.empty() && (isLeftOut(i) || isLeftOut(i + 1));
        fence.rows.push_back({middle, interval, velocity, static_cast<int>(i), out});
        if (!out) {
            times.push_back(middle);
            velocities.push_back(velocity);
        }
    }
    fence.fit = LineFit::Through(times, velocities);
    return fence;
}

}  // namespace sonotime
