/*
 * Builds the CLI11 validators that refuse an option value outside a range or a list, and the small
 * texts their messages use. A factory composes the phrase for what is expected once and its lambda
 * captures that phrase and any limits by value, so the validator stays valid after the factory's
 * arguments are gone. The lambda returns an empty string for an accepted value and the reason
 * otherwise, which is how CLI11 tells the two apart. The SettingRule overloads only unpack a
 * rule's limits for the plain ones.
 */
#include "OptionChecks.h"

#include "CaptureSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonotime {
namespace {

std::string Refusal(const std::string& expected, const std::string& value) {
    return "must be " + expected + ", not '" + value + "'";
}

// A number that reads whole and is finite; "nan" and "inf" are no measurements.
bool IsFiniteNumber(const std::string& text) {
    double value = 0.0;
    return CLI::detail::lexical_cast(text, value) && std::isfinite(value);
}

}  // namespace

std::string NumberText(double value) {
    char text[32];
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06; even the longest such text
    // fits the buffer.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::vector<std::string> SampleRateNames() {
    std::vector<std::string> names;
    for (const std::int32_t rate : CaptureSettings::SampleRates) {
        names.push_back(std::to_string(rate));
    }
    return names;
}

std::string JoinNames(const std::vector<std::string>& names, const std::string& separator) {
    return CLI::detail::join(names, separator);
}

CLI::Validator IntegerFrom(int min, int max) {
    const CLI::Range range(min, max);
    const std::string expected =
        "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [range, expected](std::string& value) {
            // CLI::Range takes its text by non-const reference, so it gets a copy; the value
            // quoted by Refusal() and converted afterwards stays as typed.
            std::string copy = value;
            return range(copy).empty() ? std::string() : Refusal(expected, value);
        },
        "");
}

CLI::Validator IntegerFrom(const SettingRule<std::int64_t>& rule) {
    // The 64-bit limits are narrowed, so a rule passed here must have limits that fit an int.
    return IntegerFrom(static_cast<int>(rule.min), static_cast<int>(rule.max));
}

CLI::Validator NumberFrom(const SettingRule<double>& rule, const std::string& what) {
    return NumberFrom(rule.min, rule.max, what);
}

CLI::Validator PositiveInteger(const std::string& what) {
    const std::string expected = what + " (1, 2, ...)";
    return CLI::Validator(
        [expected](std::string& value) {
            // Nine digits reach at most 999999999, which fits a 32-bit int, so std::stoi() cannot
            // throw for overflow. Signs and blanks are refused, and leading zeros count towards
            // the nine. "0" passes this test and fails the next.
            const bool digits = !value.empty() && value.size() <= 9 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            return digits && std::stoi(value) >= 1 ? std::string() : Refusal(expected, value);
        },
        "");
}

CLI::Validator NumberFrom(double min, double max, const std::string& what) {
    const CLI::Range range(min, max);
    const std::string expected = what + " from " + NumberText(min) + " to " + NumberText(max);
    return CLI::Validator(
        [range, expected](std::string& value) {
            std::string copy = value;
            // The finite check stands beside the range because a NaN compares false with both
            // limits and could slip past them.
            return IsFiniteNumber(value) && range(copy).empty() ? std::string()
                                                                : Refusal(expected, value);
        },
        "");
}

CLI::Validator PositiveNumberUpTo(double max, const std::string& what) {
    const CLI::Range range(0.0, max);
    const std::string expected = what + " greater than 0 and at most " + NumberText(max);
    return CLI::Validator(
        [range, expected](std::string& value) {
            std::string copy = value;
            double number = 0.0;
            // Range includes its lower limit, so "0" passes it and only the last comparison
            // refuses it; a value equal to max is accepted.
            const bool valid = IsFiniteNumber(value) && range(copy).empty() &&
                               CLI::detail::lexical_cast(value, number) && number > 0;
            return valid ? std::string() : Refusal(expected, value);
        },
        "");
}

CLI::Validator PositiveNumber(const std::string& what) {
    const std::string expected = what + " greater than 0";
    return CLI::Validator(
        [expected](std::string& value) {
            std::string copy = value;
            // "inf" is greater than 0 as well, so the sign test alone would not keep it out.
            return IsFiniteNumber(value) && CLI::PositiveNumber(copy).empty()
                       ? std::string()
                       : Refusal(expected, value);
        },
        "");
}

CLI::Validator OneOf(const std::vector<std::string>& names) {
    const std::string expected = "one of " + JoinNames(names, ", ");
    return CLI::Validator(
        [names, expected](std::string& value) {
            // The match is exact, case included.
            return std::find(names.begin(), names.end(), value) != names.end()
                       ? std::string()
                       : Refusal(expected, value);
        },
        "");
}

CLI::Validator NotEmpty(const std::string& what) {
    // Only an empty text is refused; a single blank passes.
    return CLI::Validator(
        [what](std::string& value) { return value.empty() ? "must be " + what : std::string(); },
        "");
}

}  // namespace sonotime
