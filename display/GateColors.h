#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// The colours that tell the two gates apart in the level-crossing display: each gate's signal,
// its threshold band and marks, and the titles of its columns in the gates table. Gate A keeps
// the colours of a single gate.
struct GateColors {
    static constexpr Color SignalA = Rgb(0, 0, 255);
    static constexpr Color BandA = Rgb(255, 0, 0);
    static constexpr Color SignalB = Rgb(0, 140, 0);
    static constexpr Color BandB = Rgb(200, 0, 200);
};

}  // namespace sonotime
