/*
 * Turns numbers into text through one helper around std::to_chars, which ignores the locale.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace sonotime {
namespace {

std::string Format(double value, std::chars_format format, int precision) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The largest double has 309 digits before the point; with a sign and the point, 89 decimals
    // still fit.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatFixed(double value, int width, int decimals) {
    std::string text = Format(value, std::chars_format::fixed, decimals);
    // An empty text stays empty and is not padded to blanks.
    if (!text.empty() && static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::string FormatSignificant(double value, int digits) {
    return Format(value, std::chars_format::general, digits);
}

}  // namespace sonotime
