/*
 * Writes the engine's data as tab-separated text in one of four layouts. BuildExportText holds the
 * engine's lock while a layout function feeds a TextWriter, so counts and arrays belong to the
 * same moment. The layout functions take no lock themselves and rely on their caller for it. The
 * clipboard form is made afterwards from the finished text: line ends are chosen up front, then
 * the trailing spaces and the decimal separator are applied.
 */
#include "ExportText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "MeasurementEngine.h"

namespace sonotime {
namespace {

// printf's "%.4f", "%g" and "%.4g", independent of the process's locale.
class TextWriter {
  public:
    // Keeps a view of the line end, so the caller's characters must live as long as the writer.
    explicit TextWriter(std::string_view lineEnd) : lineEnd(lineEnd) {}

    TextWriter& Fixed4(double value) { return Append(value, std::chars_format::fixed, 4); }
    TextWriter& General(double value, int precision = 6) {
        return Append(value, std::chars_format::general, precision);
    }
    TextWriter& Integer(int value) {
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
        return *this;
    }
    TextWriter& Text(std::string_view part) {
        text.append(part);
        return *this;
    }
    TextWriter& EndLine() {
        text.append(lineEnd);
        return *this;
    }
    std::string Take() { return std::move(text); }

  private:
    TextWriter& Append(double value, std::chars_format format, int precision) {
        // A value the engine marks as missing (NaN), or any other non-finite one,
        // is an empty cell: one space, never "nan" or "inf".
        if (!std::isfinite(value)) {
            text.append(" ");
            return *this;
        }
        // Room for the longest fixed form: 309 digits, a sign, a point and 4 decimals make 315
        // characters.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
        text.append(buffer, result.ptr);
        return *this;
    }

    std::string_view lineEnd;
    std::string text;
};

// Each row has three tabs, whatever is missing. With 3 entries and 2 exits, rows 0 and 1 carry
// interval and speed and row 2 has two blank cells; with 3 exits, row 2 gains its speed. Row
// numbers start at 0, and without entries only the titles are written.
void WriteCrossingTable(const MeasurementEngine& engine, TextWriter& out) {
    out.Text("N\tt\tdt\tv").EndLine();
    for (int i = 0; i < engine.risingCount; ++i) {
        out.Integer(i).Text("\t").Fixed4(engine.risingTimes[i]);
        // Only the last row can lack an interval, and a speed while the object is
        // still in the beam; an empty cell holds one space. A passage without a
        // positive dark time has no speed either (NaN), which Append writes as such.
        if (i < engine.risingCount - 1) {
            out.Text("\t").Fixed4(engine.risingIntervals[i]).Text("\t").General(engine.speeds[i]);
        } else if (i < engine.fallingCount) {
            out.Text("\t \t").General(engine.speeds[i]);
        } else {
            out.Text("\t \t ");
        }
        out.EndLine();
    }
}

void WriteTriggeredCapture(const MeasurementEngine& engine, TextWriter& out) {
    out.Text("Time\tAmplitude").EndLine();
    for (int i = 0; i < engine.capturedCount; ++i) {
        out.Fixed4(engine.capturedTimes[i]).Text("\t").General(engine.capturedValues[i]).EndLine();
    }
}

void WriteHistory(const MeasurementEngine& engine, TextWriter& out) {
    out.Text("Time\tAmplitude").EndLine();
    // The history is a ring, and writeIndex is the slot after the newest value. Going back
    // fillCount slots finds the oldest: with a capacity of 1000, writeIndex 200 and 300 values,
    // that is -100, which wraps to 900. A full ring starts at writeIndex itself.
    int slot = engine.writeIndex - engine.fillCount;
    if (slot < 0) {
        slot += engine.capacity;
    }
    for (int i = 0; i < engine.fillCount; ++i) {
        out.Fixed4(engine.historyTimes[slot]).Text("\t").General(engine.historyValues[slot]);
        out.EndLine();
        // Wraps from the last slot to 0, so the rows stay in time order across the seam.
        slot = (slot + 1) % engine.capacity;
    }
}

}  // namespace

std::string BuildExportText(const MeasurementEngine& engine, ExportLayout layout,
                            std::string_view lineEnd) {
    TextWriter out(lineEnd);
    // Taken before the first count is read and held until the text is complete.
    const auto lock = engine.Lock();
    switch (layout) {
        case ExportLayout::CrossingTable:
            WriteCrossingTable(engine, out);
            break;
        case ExportLayout::TriggeredCapture:
            WriteTriggeredCapture(engine, out);
            break;
        case ExportLayout::History:
            WriteHistory(engine, out);
            break;
        case ExportLayout::Mean:
            // Four significant digits and no title line: 123.456 is written as 123.5.
            out.General(engine.RecentMean(10), 4).EndLine();
            break;
    }
    return out.Take();
}

std::string BuildClipboardText(const MeasurementEngine& engine, ExportLayout layout,
                               char decimalSeparator) {
    // Adds the first of the two trailing spaces; FinishClipboardText adds the second, since it
    // expects a text that already ends in one.
    std::string text = BuildExportText(engine, layout, "\r\n") + ' ';
    FinishClipboardText(text, decimalSeparator);
    return text;
}

void FinishClipboardText(std::string& text, char decimalSeparator) {
    text += ' ';
    ApplyDecimalSeparator(text, decimalSeparator);
}

// Works on the whole text, not cell by cell, so it suits only text whose full stops are all
// decimal points. With ',' the cell 1.5000 becomes 1,5000.
void ApplyDecimalSeparator(std::string& text, char decimalSeparator) {
    if (decimalSeparator != '.') {
        std::replace(text.begin(), text.end(), '.', decimalSeparator);
    }
}

}  // namespace sonotime
