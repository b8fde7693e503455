#include "ClipboardText.h"

#include "ExportText.h"

namespace sonotime {

char DecimalSeparatorOf(const QLocale& locale) {
    const QString separator = locale.decimalPoint();
    if (separator.isEmpty() || separator.front().unicode() > 0xFF) {
        return '.';
    }
    return static_cast<char>(separator.front().unicode());
}

void FinishClipboardText(std::string& text, char decimalSeparator) {
    text += ' ';
    ApplyDecimalSeparator(text, decimalSeparator);
}

}  // namespace sonotime
