/*
 * Writes numbers as display text. FormatFixed and FormatSignificant share Format, which turns a
 * value that is not finite into an empty text; FormatRunLength rounds first and picks its form
 * from the rounded number.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sonotime {
namespace {

std::string Format(double value, std::chars_format format, int precision) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The largest double has 309 digits before the point in fixed form, which leaves room here for
    // a sign and some 80 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatFixed(double value, int width, int decimals) {
    std::string text = Format(value, std::chars_format::fixed, decimals);
    if (!text.empty() && static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::string FormatSignificant(double value, int digits) {
    return Format(value, std::chars_format::general, digits);
}

std::string FormatRunLength(double seconds) {
    // Far beyond any run, and within what llround can give.
    constexpr double Longest = 1e12;
    seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.0, Longest) : 0.0;
    const long long tenths = std::llround(seconds * 10.0);
    if (tenths < 600) {
        return FormatFixed(static_cast<double>(tenths) / 10.0, 0, 1) + " s";
    }
    const long long whole = std::llround(seconds);
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    }
    // Rounded from the seconds, not from `whole`, so nothing is rounded twice: 3629.6 s gives 60
    // minutes, where its 3630 whole seconds would give 61.
    const long long minutes = std::llround(seconds / 60.0);
    const long long inHour = minutes % 60;
    return std::to_string(minutes / 60) + " h " + (inHour < 10 ? "0" : "") +
           std::to_string(inHour) + " min";
}

}  // namespace sonotime
