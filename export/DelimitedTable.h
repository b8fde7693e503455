#pragma once

#include <string>
#include <string_view>

#include "TableCells.h"
#include "TableFormat.h"

namespace sonotime {

// Writes a table cell by cell in one of the TableFormats: the separator, the
// decimal mark and the line end follow the format, text cells are quoted where
// they hold a separator, a quote or a line break (RFC 4180), and a number that is
// NaN or infinite becomes an empty cell. An empty cell is one space in the
// tab-separated forms and nothing in the CSV forms. The one writer of every table.
class DelimitedTable : public TableCells {
  public:
    // `clipboardDecimalSeparator`: the user's, used by the clipboard's form only.
    explicit DelimitedTable(TableFormat format, char clipboardDecimalSeparator = '.');

    DelimitedTable& Text(std::string_view text) override;
    DelimitedTable& Fixed(double value, int decimals) override;
    DelimitedTable& General(double value, int significantDigits) override;
    DelimitedTable& General(double value) { return General(value, 6); }
    DelimitedTable& Integer(long long value) override;
    DelimitedTable& Empty() override;
    DelimitedTable& EndRow() override;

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
