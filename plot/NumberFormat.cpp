/*
 * Turns doubles into text that does not depend on the locale. Both FormatGeneral forms and
 * FormatSiValue end in ToChars; FormatSiValue first scales the magnitude to a mantissa and a power
 * of ten divisible by three, then appends a prefix letter or an exponent.
 */
#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sonotime {
namespace {

// std::to_chars ignores the locale, unlike printf once a GUI toolkit has set it.
std::string ToChars(double value, std::chars_format format, int precision) {
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, format, precision);
    return std::string(text, result.ptr);
}

// One figure asked of 150 arrives here as -2 decimals and is held at 0, which writes 150 whole.
std::string Fixed(double value, int decimals) {
    return ToChars(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

const char* const Prefixes[] = {"y", "z", "a", "f", "p", "n", "\u00B5", "m", "",
                                "k", "M", "G", "T", "P", "E", "Z",      "Y"};

}  // namespace

std::string FormatGeneral(double value) {
    return FormatGeneral(value, 6);
}

std::string FormatGeneral(double value, int significant) {
    return ToChars(value, std::chars_format::general, std::clamp(significant, 1, 17));
}

std::string FormatSiValue(double x, std::int32_t digits, bool forceExponent, bool asciiMicro) {
    // Noted before digits is lowered: two figures asked of 150 bring digits to 0 below, and that
    // must still mean fixed notation.
    const bool useG = digits == 0;
    if (!std::isfinite(x)) {
        return FormatGeneral(x);
    }
    std::string sign;
    if (x < 0) {
        sign = "-";
        x = -x;
    }
    // The exponent is grouped by thousands, so that 0.5, 1 and 5 start from 10^-3.
    int e = 0;
    if (x != 0) {
        e = static_cast<int>(std::log10(x));
        // 0.5 gets -3 and so b = 500; 1 gets -3 too, so b = 1000, which the step below turns into
        // 1 with e = 0.
        e = e > 0 ? (e / 3) * 3 : -3 * ((3 - e) / 3);
    }
    double b = x * std::pow(10.0, -e);
    if (b >= 1000) {
        b /= 1000;
        e += 3;
    } else if (b >= 100) {
        digits -= 2;
    } else if (b >= 10) {
        digits -= 1;
    }
    const bool beyondPrefixes = e < -24 || e > 24;
    if (forceExponent || beyondPrefixes) {
        std::string mantissa = useG ? FormatGeneral(b) : Fixed(b, digits - 1);
        return sign + mantissa + "e" + std::to_string(e);
    }
    // e is a multiple of three within -24 .. 24 here: -3 picks slot 7, "m".
    std::string prefix = Prefixes[(e + 24) / 3];
    if (asciiMicro && e == -6) {
        prefix = "u";
    }
    return sign + (useG ? FormatGeneral(b) : Fixed(b, digits - 1)) + prefix;
}

}  // namespace sonotime
