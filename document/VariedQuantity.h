#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Experiment.h"

namespace sonotime {

// The quantity a document's runs vary from run to run (a pendulum's length, a ramp's angle),
// chosen once for the document: its name and unit, written "L [m]". Each run holds its own value
// of it (Run::variedValue). An empty name means none is chosen.
struct VariedQuantity {
    std::string name;
    std::string unit;
    bool operator==(const VariedQuantity&) const = default;

    // Bounds on what a user types and a document holds: a symbol or a few words, not a text.
    static constexpr std::size_t MaxNameBytes = 40;
    static constexpr std::size_t MaxUnitBytes = 20;
    // A value or uncertainty beyond this is a typing error (or a damaged file), not a measurement.
    static constexpr double MaxMagnitude = 1e12;

    bool Empty() const { return name.empty() && unit.empty(); }
    // "L [m]"; empty when none is chosen.
    std::string Label() const;

    // Why the name and unit cannot be a quantity ("the quantity needs a unit ..."), or empty.
    // A name and a unit are both needed, each within its bound, without control characters
    // or square brackets.
    std::string Problem() const;
    // "L [m]" (blanks around the name and the unit do not count), or why `label` is not one.
    static std::optional<VariedQuantity> FromLabel(std::string_view label, std::string& problem);

    // Why `value` cannot be a run's value of the quantity (not finite, beyond the bound, a
    // negative or unbounded uncertainty), or empty.
    static std::string ValueProblem(const Measured& value);
};

}  // namespace sonotime
