#pragma once

#include <QLocale>

namespace sonotime {

// The user's decimal separator as one byte of the clipboard's single-byte text: the locale's
// first decimal character, or the full stop when that has no single-byte form.
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace sonotime
