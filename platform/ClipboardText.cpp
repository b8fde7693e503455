/*
 * Fits the locale's separator into one Latin-1 byte; the Arabic U+066B, for one, becomes the full
 * stop.
 */
#include "ClipboardText.h"

namespace sonotime {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString separator = locale.decimalPoint();
    if (separator.isEmpty() || separator.front().unicode() > 0xFF) {
        return '.';
    }
    return static_cast<char>(separator.front().unicode());
}

}  // namespace sonotime
