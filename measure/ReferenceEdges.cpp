#include "ReferenceEdges.h"

namespace sonotime {

void ReferenceEdges::Take(std::span<const double> samples) {
    for (const double sample : samples) {
        // Rising and falling edges are the same in the sign-flipped signal.
        const double value = sign * (sample - level);
        if (value < 0.0) {
            lastBelow = position;
            lastBelowValue = value;
            crossed = false;
            if (value <= -deadBand) {
                armed = true;
            }
        } else {
            if (!crossed) {
                firstAboveValue = value;
                crossed = true;
            }
            // The crossing lies between the last sample below the level and the first one
            // at or above it, however long the signal then takes through the dead band.
            if (armed && value >= deadBand) {
                armed = false;
                edges.push_back(lastBelow < 0
                                    ? static_cast<double>(position)
                                    : static_cast<double>(lastBelow) +
                                          lastBelowValue / (lastBelowValue - firstAboveValue));
            }
        }
        ++position;
    }
}

}  // namespace sonotime
