/*
 * Turns what a user types into a quantity with a name and a unit, and checks the values runs hold
 * of it. FromLabel cuts the label in two and accepts the pair only if Problem finds nothing wrong;
 * Label builds the same form back. Problems are handed back as text for the user, and an empty
 * text means that the checks passed.
 */
#include "VariedQuantity.h"

#include <cmath>

#include "SettingRules.h"

namespace sonotime {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Why `text` cannot be the quantity's `what` (its name or unit), or empty.
std::string TextProblem(std::string_view what, std::string_view text, std::size_t maxBytes) {
    if (text.empty()) {
        return "the quantity needs a " + std::string(what) + ", as in \"L [m]\"";
    }
    // The limit counts bytes, not characters, so a UTF-8 letter of two bytes uses up two of it.
    if (text.size() > maxBytes) {
        return "the quantity's " + std::string(what) + " is longer than " +
               std::to_string(maxBytes) + " bytes";
    }
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte above 0x7f would be negative and be taken for a
        // control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return "the quantity's " + std::string(what) + " has a control character";
        }
        if (c == '[' || c == ']') {
            return "the quantity's " + std::string(what) + " has a square bracket";
        }
    }
    return {};
}

std::string Number(double value) {
    return SettingRule<double>::Text(value);
}

}  // namespace

std::string VariedQuantity::Label() const {
    return Empty() ? std::string() : name + " [" + unit + "]";
}

std::string VariedQuantity::Problem() const {
    if (std::string problem = TextProblem("name", name, MaxNameBytes); !problem.empty()) {
        return problem;
    }
    return TextProblem("unit", unit, MaxUnitBytes);
}

std::optional<VariedQuantity> VariedQuantity::FromLabel(std::string_view label,
                                                        std::string& problem) {
    const std::string_view whole = Trimmed(label);
    // The last '[' opens the unit. An earlier one stays in the name, which Problem then refuses.
    const auto open = whole.rfind('[');
    if (whole.empty() || whole.back() != ']' || open == std::string_view::npos) {
        problem = "\"" + std::string(label) +
                  "\" is not a quantity with its unit: write its name and its unit in square "
                  "brackets, as in \"L [m]\"";
        return std::nullopt;
    }
    // For "L [m]" the size is 5 and `open` is 2: the name comes from "L " and the unit is the 5 -
    // 2 - 2 = 1 byte after the bracket. The count cannot fall below zero, because the last byte is
    // known to be ']'.
    VariedQuantity quantity{std::string(Trimmed(whole.substr(0, open))),
                            std::string(Trimmed(whole.substr(open + 1, whole.size() - open - 2)))};
    problem = quantity.Problem();
    if (!problem.empty()) {
        return std::nullopt;
    }
    return quantity;
}

std::string VariedQuantity::ValueProblem(const Measured& value) {
    // This comes before the range check because NaN compares false with < and >, and would pass
    // it.
    if (!std::isfinite(value.value)) {
        return "the value is not a finite number";
    }
    if (std::abs(value.value) > MaxMagnitude) {
        return "the value " + Number(value.value) + " is beyond +-" + Number(MaxMagnitude);
    }
    if (!std::isfinite(value.uncertainty)) {
        return "the uncertainty is not a finite number";
    }
    if (value.uncertainty < 0.0) {
        return "the uncertainty " + Number(value.uncertainty) + " is negative";
    }
    if (value.uncertainty > MaxMagnitude) {
        return "the uncertainty " + Number(value.uncertainty) + " is beyond " +
               Number(MaxMagnitude);
    }
    return {};
}

}  // namespace sonotime
