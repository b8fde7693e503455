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

// A run's length as the runs list and the runs table show it, rounded to the nearest step of its
// form: "6.0 s" to a tenth below a minute, "2 min 10 s" to the second below an hour, "1 h 02 min"
// to the minute beyond. A length that rounds up to the next form takes it (59.96 s reads
// "1 min 0 s"); a negative or not finite length reads "0.0 s".
std::string FormatRunLength(double seconds);

}  // namespace sonotime
