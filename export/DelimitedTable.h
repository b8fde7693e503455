#pragma once

#include <string>
#include <string_view>

#include "TableFormat.h"

namespace sonotime {

// Writes a table cell by cell in one of the TableFormats: the separator, the
// decimal mark and the line end follow the format, text cells are quoted where
// they hold a separator, a quote or a line break (RFC 4180), and a number that is
// NaN or infinite becomes an empty cell. An empty cell is one space in the
// tab-separated forms and nothing in the CSV forms. The one writer of every table.
class DelimitedTable {
  public:
    // `clipboardDecimalSeparator`: the user's, used by the clipboard's form only.
    explicit DelimitedTable(TableFormat format, char clipboardDecimalSeparator = '.');

    DelimitedTable& Text(std::string_view text);
    // "%.Nf" and "%.Ng" of printf, independent of the process's locale.
    DelimitedTable& Fixed(double value, int decimals);
    DelimitedTable& General(double value, int significantDigits = 6);
    DelimitedTable& Integer(long long value);
    DelimitedTable& Empty();
    // Ends the row; a row without cells is an empty line.
    DelimitedTable& EndRow();

    // The whole text; the clipboard's form ends in its two spaces.
    std::string Take();

  private:
    void BeginCell();
    void Number(std::string_view digits);

    TableFormat format;
    std::string_view lineEnd;
    char separator;
    char decimalMark;
    bool rowStarted = false;
    std::string text;
};

}  // namespace sonotime
