#pragma once

#include <string>
#include <string_view>

namespace sonotime {

class MeasurementEngine;

// The four tab-separated layouts of the data behind a display.
enum class ExportLayout {
    CrossingTable,     // row number, entry time, interval to the next entry, speed
    TriggeredCapture,  // time and value of every captured value
    History,           // time and value of every stored value, oldest first
    Mean,              // the mean of the newest ten values
};

// Builds the layout's text from the engine, taking the engine's lock for the whole
// read. Numbers always use the full stop; `lineEnd` ends every line.
std::string BuildExportText(const MeasurementEngine& engine, ExportLayout layout,
                            std::string_view lineEnd);

// The clipboard's form of the text: "\r\n" line ends, two spaces at the end (a
// spreadsheet then keeps the last line's empty cells) and the user's decimal
// separator in place of every full stop.
std::string BuildClipboardText(const MeasurementEngine& engine, ExportLayout layout,
                               char decimalSeparator);

// Replaces every full stop by `decimalSeparator`; the titles hold none, so only
// the numbers change.
void ApplyDecimalSeparator(std::string& text, char decimalSeparator);

// The last touches of a copy that already ends in one space: the second
// trailing space and `decimalSeparator` in place of every full stop.
void FinishClipboardText(std::string& text, char decimalSeparator);

}  // namespace sonotime
