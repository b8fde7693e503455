/*
 * Builds a delimited text in memory, one cell after another, with the separator, decimal mark and
 * line end fixed at construction. Each cell method first goes through BeginCell, which places the
 * separators, and EndRow resets that state for the next row. Take comes last, as it moves the text
 * out.
 */
#include "DelimitedTable.h"

#include <charconv>
#include <cmath>

namespace sonotime {

namespace {

bool IsTabSeparated(TableFormat format) {
    return format == TableFormat::Tsv || format == TableFormat::Clipboard;
}

}  // namespace

// The semicolon form pairs ';' with a decimal comma, so its numbers need no quotes. The line end
// views a string literal and cannot dangle.
DelimitedTable::DelimitedTable(TableFormat format, char clipboardDecimalSeparator)
    : format(format),
      lineEnd(format == TableFormat::Clipboard ? "\r\n" : "\n"),
      separator(IsTabSeparated(format)       ? '\t'
                : format == TableFormat::Csv ? ','
                                             : ';'),
      decimalMark(format == TableFormat::CsvSemicolon ? ','
                  : format == TableFormat::Clipboard  ? clipboardDecimalSeparator
                                                      : '.') {}

// The separator goes before each cell but the row's first, so three cells get two separators and
// none trails.
void DelimitedTable::BeginCell() {
    if (rowStarted) {
        text.push_back(separator);
    }
    rowStarted = true;
}

DelimitedTable& DelimitedTable::Text(std::string_view cell) {
    BeginCell();
    // Only the separator in use forces quotes: a;b stays bare in the comma form and is quoted in
    // the semicolon form. Inner quotes are doubled, so a"b becomes "a""b".
    if (cell.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
        text.append(cell);
        return *this;
    }
    text.push_back('"');
    for (const char c : cell) {
        if (c == '"') {
            text.push_back('"');
        }
        text.push_back(c);
    }
    text.push_back('"');
    return *this;
}

// to_chars writes a full stop whatever the locale, so swapping that one character is enough.
void DelimitedTable::Number(std::string_view digits) {
    BeginCell();
    for (const char c : digits) {
        text.push_back(c == '.' ? decimalMark : c);
    }
}

DelimitedTable& DelimitedTable::Fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return Empty();
    }
    // The largest double has 309 digits before the point; with sign and point, 89 decimals still
    // fit.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    Number({buffer, result.ptr});
    return *this;
}

// Large values switch to an exponent: 1234567 with 6 digits gives 1.23457e+06.
DelimitedTable& DelimitedTable::General(double value, int significantDigits) {
    if (!std::isfinite(value)) {
        return Empty();
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, significantDigits);
    Number({buffer, result.ptr});
    return *this;
}

DelimitedTable& DelimitedTable::Integer(long long value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Number({buffer, result.ptr});
    return *this;
}

DelimitedTable& DelimitedTable::Empty() {
    BeginCell();
    if (IsTabSeparated(format)) {
        text.push_back(' ');
    }
    return *this;
}

DelimitedTable& DelimitedTable::EndRow() {
    text.append(lineEnd);
    rowStarted = false;
    return *this;
}

std::string DelimitedTable::Take() {
    // Two spaces after the last line: a spreadsheet then keeps that line's empty cells.
    if (format == TableFormat::Clipboard) {
        text.append("  ");
    }
    return std::move(text);
}

}  // namespace sonotime
