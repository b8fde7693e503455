#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DetectorSettings.h"

namespace sonotime {

// Two gates on one input: gate A and gate B, a set distance apart, each with its
// own crossing tables. The pairing finds which entry at one gate and which at the
// other belong to the same object and gives, for each such pair, the time from
// gate to gate, the speeds at both gates and between them, and the acceleration.
//
// The rule: entries of both gates are taken in time order; an entry is paired
// with the entry that comes next if that one is at the other gate. So an entry at
// A pairs with the first entry at B after it and before the next entry at A, and
// the same holds with the roles swapped for an object that passes B first. An
// entry that is followed by another at its own gate, or by nothing, has no
// partner and is listed alone: of two entries at A before a B (a burst, or an
// object that never reached B) the first stands alone and the second pairs with
// the B. Entries are taken in turn, so an entry already paired is never paired
// again: A B A B gives two pairs from A to B, not one from B to A in between.
//
// Both gates' tables must begin at the same moment (the same reset of both
// engines). Tables that have lost their oldest passages do not: an entry whose
// partner was dropped would pair with the next object's.
struct GatePairing {
    // One gate's passages as the engine's tables hold them: exit k belongs to
    // entry k, an exit lost in a gap of the capture is NaN, and the last passage
    // has no exit while the object is still in the beam. Entry times are finite
    // and ascending.
    struct Gate {
        std::span<const double> entryTimes;
        std::span<const double> exitTimes;
    };

    enum class Direction { AToB, BToA };

    // A value that cannot be computed (an exit that is missing, a dark time or a
    // time between the gates that is not positive) is empty, never NaN or infinite.
    struct Row {
        // Which gate the object passed first; empty for an entry listed alone.
        std::optional<Direction> direction;
        std::optional<double> timeA;  // entry at gate A, s
        std::optional<double> timeB;  // entry at gate B, s
        // The exits of those passages, s: empty while the object is still in the beam, and
        // for an exit lost in a gap of the capture.
        std::optional<double> exitA;
        std::optional<double> exitB;
        // From the entry at the first gate to the entry at the second, s: tB - tA
        // from A to B, tA - tB from B to A.
        std::optional<double> timeAB;
        std::optional<double> speedA;   // flag length / dark time at gate A, m/s
        std::optional<double> speedB;   // the same at gate B, m/s
        std::optional<double> speedAB;  // gate distance / timeAB, m/s
        // (vB - vA) / (tB' - tA'), tA' and tB' the middles of the two dark times, in
        // m/s^2. Swapping the roles of the gates leaves it unchanged: it is the change
        // of speed along the path, positive when the object speeds up either way.
        std::optional<double> acceleration;
    };

    static constexpr double MaxGateDistance = DetectorSettings::MaxGateDistance;  // metres

    std::vector<Row> rows;  // in the time order of each row's first entry

    // `gateDistance` passes CheckGateDistance and `flagLength` is positive; with any
    // other value the speeds that need it are empty.
    static GatePairing From(const Gate& gateA, const Gate& gateB, double flagLength,
                            double gateDistance);

    // Empty when `metres` is a distance two gates can stand apart on a lab bench,
    // otherwise why it is not.
    static std::string CheckGateDistance(double metres);
};

}  // namespace sonotime
