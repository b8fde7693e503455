#pragma once

#include <string>

namespace sonotime {

// printf's "%W.Df": fixed point with `decimals` decimals, padded with spaces on the left to at
// least `width` characters. Always with a full stop, whatever the process's locale, because the
// screen and paper show the full stop; a value that is not finite gives an empty text, so that
// "nan" or "inf" never reaches the screen.
std::string FormatFixed(double value, int width, int decimals);

// printf's "%.Pg": `digits` significant digits, the shorter of fixed and exponent form, trailing
// zeros removed. Full stop always; empty for a value that is not finite.
std::string FormatSignificant(double value, int digits);

}  // namespace sonotime
