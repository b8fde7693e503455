/*
 * Turns the chosen table row into the passages behind it and the span of time that shows them. Of
 * reads the pairs when two gates are shown and the crossing tables otherwise; a passage without an
 * exit also gets the next entry at its gate as its drawing limit. Span then reduces one or two
 * passages to a first and a last instant, from which ChartZoom adds the room around them.
 */
#include "ChosenPassages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChartZoom.h"

namespace sonotime {
namespace {

std::optional<GatePassage> PassageOf(std::optional<double> entry, std::optional<double> exit) {
    if (!entry || !std::isfinite(*entry)) {
        return std::nullopt;
    }
    // A missing exit becomes NaN, which HasExit reads as none, and `until` stays infinite until a
    // later entry is found.
    return GatePassage{*entry, exit.value_or(NAN), INFINITY};
}

// The entry of the first row after `row` with a passage at the gate `timeOf` reads.
template <class TimeOf>
double NextEntry(const std::vector<GatePairing::Row>& rows, std::size_t row, TimeOf timeOf) {
    // Rows that lack this gate are skipped, so a lone entry at the other gate does not end the
    // search.
    for (std::size_t k = row + 1; k < rows.size(); ++k) {
        if (const std::optional<double> time = timeOf(rows[k])) {
            return *time;
        }
    }
    return INFINITY;
}

// The row of the gates table the view chose, with the passages of both gates.
std::optional<ChosenPassages> PairChosen(const ViewState& view, const GatePairing& pairing) {
    // The cast relies on Of having turned away negative rows.
    const auto row = static_cast<std::size_t>(view.chosenRow);
    if (row >= pairing.rows.size()) {
        return std::nullopt;
    }
    const GatePairing::Row& chosen = pairing.rows[row];
    ChosenPassages choice{view.chosenRow, true, PassageOf(chosen.timeA, chosen.exitA),
                          PassageOf(chosen.timeB, chosen.exitB), chosen.timeAB};
    if (choice.a && !choice.a->HasExit()) {
        choice.a->until = NextEntry(pairing.rows, row, [](const auto& r) { return r.timeA; });
    }
    if (choice.b && !choice.b->HasExit()) {
        choice.b->until = NextEntry(pairing.rows, row, [](const auto& r) { return r.timeB; });
    }
    if (!choice.a && !choice.b) {
        return std::nullopt;
    }
    return choice;
}

}  // namespace

std::optional<ChosenPassages> ChosenPassages::Of(const ViewState& view,
                                                 const DisplaySnapshot& snapshot) {
    if (view.displayMode != DisplayMode::LevelCrossing || view.chosenRow < 0) {
        return std::nullopt;
    }
    if (snapshot.gateB.shown) {
        return PairChosen(view, snapshot.gateB.pairing);
    }
    const CrossingSnapshot& tables = snapshot.crossings;
    const int row = view.chosenRow;
    if (row >= tables.rows) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(row);
    ChosenPassages choice{row, false, PassageOf(tables.entryTimes[index], std::nullopt),
                          std::nullopt, std::nullopt};
    if (!choice.a) {
        return std::nullopt;
    }
    // Rows from endedRows on keep their NaN exit; an exit within it may still be NaN, so the next
    // test asks HasExit rather than the row number.
    if (row < tables.endedRows) {
        choice.a->exit = tables.exitTimes[index];
    }
    if (!choice.a->HasExit() && row + 1 < tables.rows) {
        choice.a->until = tables.entryTimes[index + 1];
    }
    return choice;
}

std::optional<TimeSpan> ChosenPassages::Span(double soundEnd, double period) const {
    double first = INFINITY;
    double lastExit = -INFINITY;
    double lastOpen = -INFINITY;  // where the last passage without an exit is drawn to
    double dark = 0.0;
    for (const std::optional<GatePassage>& passage : {a, b}) {
        if (!passage) {
            continue;
        }
        first = std::min(first, passage->entry);
        if (passage->HasExit()) {
            lastExit = std::max(lastExit, passage->exit);
            dark = std::max(dark, passage->exit - passage->entry);
        } else {
            // An infinite `until` is cut to the sound's end here, which keeps `last` finite.
            lastOpen = std::max(lastOpen, std::min(passage->until, soundEnd));
        }
    }
    const double last = std::max(lastExit, lastOpen);
    if (!std::isfinite(first) || !std::isfinite(last)) {
        return std::nullopt;
    }
    return ChartZoom::AroundPassages(first, last, dark, period, lastOpen >= lastExit);
}

}  // namespace sonotime
