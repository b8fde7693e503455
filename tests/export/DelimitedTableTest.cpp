/*
 * Builds small tables through chained calls and compares the whole text with the one expected for
 * each format. Take is called once the last row has been ended.
 */
#include "DelimitedTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace sonotime {
namespace {

TEST(DelimitedTableTest, SeparatorDecimalMarkQuotingAndEmptyCellsFollowTheFormat) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TableFormat format;
        const char* expected;
    } cases[] = {
        {TableFormat::Tsv,
         "v (m/s)\ta, b\tc; d\t\"say \"\"hi\"\"\"\n-3\t1.2500\t0.000123457\t \t \t \n"},
        {TableFormat::Csv, "v (m/s),\"a, b\",c; d,\"say \"\"hi\"\"\"\n-3,1.2500,0.000123457,,,\n"},
        {TableFormat::CsvSemicolon,
         "v (m/s);a, b;\"c; d\";\"say \"\"hi\"\"\"\n-3;1,2500;0,000123457;;;\n"},
    };
    for (const auto& c : cases) {
        DelimitedTable table(c.format);
        // Only a cell with a quote, a line break or the format's own separator is quoted, so "a,
        // b" is quoted in Csv alone.
        table.Text("v (m/s)").Text("a, b").Text("c; d").Text("say \"hi\"").EndRow();
        // General keeps six significant digits, giving 0.000123457. NaN and infinity become empty
        // cells, which Tsv writes as one space.
        table.Integer(-3).Fixed(1.25, 4).General(0.000123456789).General(nan).Fixed(-inf, 4);
        table.Empty().EndRow();
        EXPECT_EQ(table.Take(), c.expected);
    }
}

TEST(DelimitedTableTest, LineBreaksInATextAreQuotedAndAnEmptyRowIsAnEmptyLine) {
    DelimitedTable table(TableFormat::Csv);
    table.Text("two\nlines").EndRow().EndRow().Text("x").EndRow();
    EXPECT_EQ(table.Take(), "\"two\nlines\"\n\nx\n");
}

TEST(DelimitedTableTest, ClipboardFormHasLineFeedsTheUsersSeparatorAndTwoTrailingSpaces) {
    DelimitedTable table(TableFormat::Clipboard, ',');
    // The comma passed above is the decimal mark, so 1.5 with four places becomes 1,5000.
    table.Text("t").Text("v").EndRow().Fixed(1.5, 4).Empty().EndRow();
    EXPECT_EQ(table.Take(), "t\tv\r\n1,5000\t \r\n  ");
}

}  // namespace
}  // namespace sonotime
