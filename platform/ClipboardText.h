#pragma once

#include <QLocale>
#include <string>

namespace sonotime {

// The user's decimal separator as one byte of the clipboard's single-byte text: the locale's
// first decimal character, or the full stop when that has no single-byte form.
char DecimalSeparatorOf(const QLocale& locale);

// The last touches before the text goes on the clipboard: the second trailing space (a
// spreadsheet then keeps the last line's empty cells) and `decimalSeparator` in place of every
// full stop. The titles hold none, so only the numbers change and the length stays the same.
void FinishClipboardText(std::string& text, char decimalSeparator);

}  // namespace sonotime
