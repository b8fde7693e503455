#pragma once

#include <cmath>
#include <optional>

#include "DisplaySnapshot.h"
#include "SignalColumns.h"
#include "ViewState.h"

namespace sonotime {

// One gate's passage of a choice: its entry, and its exit, NaN while the object is in the beam
// or where the exit was lost. Without an exit it is drawn up to `until`, the next entry at its
// gate, or the end of the sound where none follows.
struct GatePassage {
    double entry = 0.0;
    double exit = NAN;
    double until = INFINITY;

    bool HasExit() const { return std::isfinite(exit); }
};

// The passages behind the row chosen in the crossing table, or with two gates in the gates
// table: the passage at gate A, and with two gates the one at gate B, either of which a row of
// a lone entry lacks, with the time between the two entries of a pair.
struct ChosenPassages {
    int number = 0;  // the row's N, from 0 as the N column, --exclude and Leave out count
    bool twoGates = false;
    std::optional<GatePassage> a;
    std::optional<GatePassage> b;
    std::optional<double> timeAB;

    // The passages of the row the view chose in the level-crossing display, if it chose one
    // that the snapshot's tables hold.
    static std::optional<ChosenPassages> Of(const ViewState& view, const DisplaySnapshot& snapshot);

    // The chart's span over the passages, with room around them: from the first entry to the
    // last exit, or, for a passage without one, to the next entry at its gate or the end of the
    // sound, `soundEnd`.
    std::optional<TimeSpan> Span(double soundEnd, double period) const;
};

}  // namespace sonotime
