#pragma once

#include <cstdint>
#include <string>

namespace sonotime {

// The printf conversion "%g": six significant digits, trailing zeros removed, exponent form for
// very small or large values. Always with a full stop, whatever the locale.
std::string FormatGeneral(double value);
// The same with `significant` digits at most (1 to 17).
std::string FormatGeneral(double value, int significant);

// A number with an SI prefix letter ("500m", "1k", "3.3n"). digits 0 writes the mantissa like
// "%g"; otherwise it is written with that many significant figures. forceExponent, or an exponent
// beyond the prefixes (10^-24 .. 10^24), writes "e" and the exponent in place of the prefix. The
// micro prefix is the micro sign U+00B5, or "u" with asciiMicro.
std::string FormatSiValue(double value, std::int32_t digits, bool forceExponent, bool asciiMicro);

}  // namespace sonotime
