/*
 * Merges the entry times of two gates into rows, each a lone passage or a pair. From keeps one
 * index into each gate's list and takes the earlier entry on each turn; PassageAt works out what
 * that passage gives alone, and Alone or Pair makes the row. The merge relies on both lists being
 * ascending and neither sorts nor checks them. Finite turns NaN and infinite quotients into empty
 * values before they reach a row.
 */
#include "GatePairing.h"

#include <cmath>
#include <sstream>

namespace sonotime {
namespace {

// A quotient that is kept only when it is a number.
std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// What one passage gives on its own: its entry, the speed over its dark time and
// the middle of that dark time.
struct Passage {
    double entry = 0.0;
    std::optional<double> exit;
    std::optional<double> speed;
    std::optional<double> middle;
};

Passage PassageAt(const GatePairing::Gate& gate, std::size_t k, double flagLength) {
    Passage passage;
    passage.entry = gate.entryTimes[k];
    if (k >= gate.exitTimes.size()) {
        return passage;
    }
    passage.exit = Finite(gate.exitTimes[k]);
    const double darkTime = gate.exitTimes[k] - passage.entry;
    // NaN (a lost exit) fails the test as well.
    if (!(darkTime > 0.0) || !(flagLength > 0.0)) {
        return passage;
    }
    passage.speed = Finite(flagLength / darkTime);
    // Set on the same path as the speed, so a passage with a speed has a middle too; Pair tests
    // only the speeds before it reads both middles.
    passage.middle = passage.entry + darkTime / 2;
    return passage;
}

GatePairing::Row Alone(const Passage& passage, bool atA) {
    GatePairing::Row row;
    (atA ? row.timeA : row.timeB) = passage.entry;
    (atA ? row.exitA : row.exitB) = passage.exit;
    (atA ? row.speedA : row.speedB) = passage.speed;
    return row;
}

GatePairing::Row Pair(const Passage& atA, const Passage& atB, GatePairing::Direction direction,
                      double gateDistance) {
    GatePairing::Row row;
    row.direction = direction;
    row.timeA = atA.entry;
    row.timeB = atB.entry;
    row.exitA = atA.exit;
    row.exitB = atB.exit;
    row.speedA = atA.speed;
    row.speedB = atB.speed;
    const double timeAB =
        direction == GatePairing::Direction::AToB ? atB.entry - atA.entry : atA.entry - atB.entry;
    row.timeAB = timeAB;
    if (timeAB > 0.0 && GatePairing::CheckGateDistance(gateDistance).empty()) {
        row.speedAB = Finite(gateDistance / timeAB);
    }
    if (atA.speed && atB.speed) {
        // With a flag of 0.02 m, dark from 1.00 to 1.04 s at A gives 0.5 m/s at 1.02 s, and dark
        // from 1.51 to 1.53 s at B gives 1 m/s at 1.52 s: 0.5 / 0.5 = 1 m/s^2. Equal middles
        // divide by zero, which Finite makes empty.
        row.acceleration = Finite((*atB.speed - *atA.speed) / (*atB.middle - *atA.middle));
    }
    return row;
}

}  // namespace

GatePairing GatePairing::From(const Gate& gateA, const Gate& gateB, double flagLength,
                              double gateDistance) {
    GatePairing pairing;
    const std::size_t countA = gateA.entryTimes.size();
    const std::size_t countB = gateB.entryTimes.size();
    std::size_t a = 0;
    std::size_t b = 0;
    // Walks the two ascending entry lists as one. At a tie A counts as first.
    const auto nextIsA = [&] {
        return b == countB || (a < countA && gateA.entryTimes[a] <= gateB.entryTimes[b]);
    };
    while (a < countA || b < countB) {
        const bool firstAtA = nextIsA();
        const Passage first =
            firstAtA ? PassageAt(gateA, a++, flagLength) : PassageAt(gateB, b++, flagLength);
        // The first entry's index has already moved on, so nextIsA now speaks of the entry after
        // it. It also says yes when both lists are used up: without a < countA a last entry at B
        // would read past the end of A.
        const bool partnerWaits = firstAtA ? b < countB && !nextIsA() : a < countA && nextIsA();
        if (!partnerWaits) {
            pairing.rows.push_back(Alone(first, firstAtA));
        } else if (firstAtA) {
            pairing.rows.push_back(
                Pair(first, PassageAt(gateB, b++, flagLength), Direction::AToB, gateDistance));
        } else {
            pairing.rows.push_back(
                Pair(PassageAt(gateA, a++, flagLength), first, Direction::BToA, gateDistance));
        }
    }
    return pairing;
}

std::string GatePairing::CheckGateDistance(double metres) {
    // NaN fails both comparisons and so gets the message.
    if (metres >= DetectorSettings::MinGateDistance && metres <= MaxGateDistance) {
        return "";
    }
    std::ostringstream message;
    message << "the gate distance must be at least " << DetectorSettings::MinGateDistance
            << " m and at most " << MaxGateDistance << " m, not " << metres;
    return message.str();
}

}  // namespace sonotime
