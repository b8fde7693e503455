/*
 * Checks the texts that the export code builds from an engine's tables and from paired gate times.
 * The fixture tests feed a short signal to the engine and compare the whole text, so separators,
 * line ends and blank cells count as much as the numbers. Clipboard text ends its lines with \r\n
 * and closes with two spaces, while the TSV form uses a bare \n; both put one space in a cell
 * without a value, where CSV leaves nothing. Two further tests use engines of their own, for row
 * times at a sound card's rate and for number formats under another locale.
 */
#include "TableText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "EngineFixture.h"

namespace sonotime {
namespace {

class TableTextTest : public EngineFixture {
  protected:
    std::string Clipboard(ExportLayout layout, char separator = '.') {
        return BuildClipboardText(engine, layout, separator);
    }
};

TEST_F(TableTextTest, CrossingTableWithoutCrossingsIsTheTitleLine) {
    FeedAfterReset({Low});
    EXPECT_EQ(Clipboard(ExportLayout::CrossingTable), "N\tt\tdt\tv\r\n  ");
}

TEST_F(TableTextTest, CrossingTableLeavesTheLastRowsMissingCellsBlank) {
    FeedAfterReset({Low});
    // A passage is 5 high and 15 low samples 1 ms apart, so entries lie 20 ms apart. The first is
    // interpolated between the Low at 0 and the High at 1 ms, hence 0.0005.
    Passage(5, 15);
    Passage(5, 15);
    Passage(5, 15);
    EXPECT_EQ(Clipboard(ExportLayout::CrossingTable),
              "N\tt\tdt\tv\r\n"
              "0\t0.0005\t0.0200\t4.4\r\n"
              "1\t0.0205\t0.0200\t4.4\r\n"
              "2\t0.0405\t \t4.4\r\n  ");
    // Row 2 gets its dt only now, 0.0605 - 0.0405, since the interval needs the next entry.
    Repeat(High, 2);  // a fourth entry, the object still in the beam
    EXPECT_EQ(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Tsv),
              "N\tt\tdt\tv\n"
              "0\t0.0005\t0.0200\t4.4\n"
              "1\t0.0205\t0.0200\t4.4\n"
              "2\t0.0405\t0.0200\t4.4\n"
              "3\t0.0605\t \t \n");
}

TEST_F(TableTextTest, APassageWithoutSpeedHasAnEmptySpeedCell) {
    // Two passages with no speed, one in the middle of the table and one last.
    FeedAfterReset({Low});
    Passage(5, 15);
    Passage(5, 15);
    Passage(5, 15);
    engine.speeds[0] = std::numeric_limits<double>::quiet_NaN();
    // Row 2 now lacks both cells: dt for want of a next entry, v because of the NaN.
    engine.speeds[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Tsv),
              "N\tt\tdt\tv\n"
              "0\t0.0005\t0.0200\t \n"
              "1\t0.0205\t0.0200\t4.4\n"
              "2\t0.0405\t \t \n");
}

TEST_F(TableTextTest, HistoryRunsFromTheOldestToTheNewestValue) {
    engine.SetCapacity(3);
    // With room for three values, the fourth pushes out the 0.5 at time 0, so the table starts
    // with 0.25 at 1 ms.
    FeedAfterReset({0.5, 0.25, 1e-7, -2.5});
    EXPECT_EQ(Clipboard(ExportLayout::History),
              "Time\tAmplitude\r\n0.0010\t0.25\r\n0.0020\t1e-07\r\n0.0030\t-2.5\r\n  ");
}

TEST_F(TableTextTest, TriggeredCaptureListsTheCapturedValues) {
    FeedAfterReset({Low, 0.75, 0.125});
    EXPECT_EQ(BuildTableText(engine, ExportLayout::TriggeredCapture, TableFormat::Tsv),
              "Time\tAmplitude\n0.0010\t0.75\n0.0020\t0.125\n");
}

TEST_F(TableTextTest, MeanIsTheRecentMeanWithFourDigits) {
    FeedAfterReset({0.123456});
    EXPECT_EQ(Clipboard(ExportLayout::Mean), "0.1235\r\n  ");
    EXPECT_EQ(Clipboard(ExportLayout::Mean, ','), "0,1235\r\n  ");
}

TEST_F(TableTextTest, DecimalSeparatorReplacesEveryFullStop) {
    FeedAfterReset({0.5, 0.25});
    EXPECT_EQ(Clipboard(ExportLayout::History, ','),
              "Time\tAmplitude\r\n0,0000\t0,5\r\n0,0010\t0,25\r\n  ");
}

// A second of sound card samples, 22.7 us apart: every row of the CSV history has its own time.
TEST(CsvTimesTest, HistoryAtTheSoundCardsRateHasNoRepeatedTime) {
    constexpr int Rate = 44100;
    MeasurementEngine engine(Rate);
    engine.SetSamplePeriod(1.0 / Rate);
    // The engine discards the first two values of a run, so two extra ones leave exactly Rate
    // rows. With only four decimals, about four neighbouring samples would share a time and the
    // set below would come out smaller than the row count.
    for (int i = 0; i < Rate + 2; ++i) {
        engine.AddValue(0.5);
    }
    for (const TableFormat format : {TableFormat::Csv, TableFormat::CsvSemicolon}) {
        const char separator = format == TableFormat::Csv ? ',' : ';';
        std::istringstream text(BuildTableText(engine, ExportLayout::History, format));
        std::string line;
        std::getline(text, line);  // the title
        std::set<std::string> times;
        int rows = 0;
        while (std::getline(text, line)) {
            ++rows;
            times.insert(line.substr(0, line.find(separator)));
        }
        EXPECT_EQ(rows, Rate);
        EXPECT_EQ(times.size(), static_cast<std::size_t>(rows));
    }
}

// The numbers must read as printf's "%.4f", "%g" and "%.4g" would write them in
// the "C" locale, whatever locale the program runs in.
TEST(ExportNumberFormatTest, NumbersMatchPrintfInTheCLocale) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    // The capacity is above the 4000 values, so the history does not wrap and historyTimes[i]
    // belongs to values[i].
    MeasurementEngine engine(5000);
    engine.SetSamplePeriod(0.00123456789);
    std::vector<double> values = {0.0, -0.0, 1e-5, 0.00005, 123456.5, 1234567.0, 0.1, 2.5e-300};
    while (values.size() < 4000) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    }
    engine.AddValue(0);
    engine.AddValue(0);
    for (double v : values) {
        engine.AddValue(v);
    }
    // The expected text is finished before the locale changes, because snprintf follows LC_NUMERIC
    // and would itself write decimal commas under a German locale.
    std::string expected = "Time\tAmplitude\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%.4lf\t%lg\n", engine.historyTimes[i], values[i]);
        expected += line;
    }
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; the "C" locale stays then
    EXPECT_EQ(BuildTableText(engine, ExportLayout::History, TableFormat::Tsv), expected);
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace sonotime

namespace sonotime {
namespace {

// Three objects: one from A to B, one from B to A whose exit at A was lost, and an entry at A
// with no partner after it.
GatePairing GatesSample() {
    const std::vector<double> entriesA{1.0, 3.55, 5.0};
    const std::vector<double> exitsA{1.05, MeasurementEngine::NoValue, 5.04};
    const std::vector<double> entriesB{1.5, 3.0};
    const std::vector<double> exitsB{1.525, 3.04};
    // For the first object, 0.05 over each dark time gives 0.05 / 0.05 = 1 at A and 0.05 / 0.025 =
    // 2 at B, and 0.5 over the time between the entries gives vAB = 0.5 / 0.5 = 1. The
    // acceleration is taken between the middles of the dark times: (2 - 1) / (1.5125 - 1.025) =
    // 2.05128.
    return GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, 0.05, 0.5);
}

TEST(GatesTableTextTest, TheClipboardTakesTheUsersDecimalCommaAndLeavesMissingValuesBlank) {
    EXPECT_EQ(BuildGatesTableText(GatesSample(), TableFormat::Clipboard, ','),
              "N\ttA\ttB\ttAB\tvA\tvB\tvAB\ta\tdirection\r\n"
              "0\t1,0000\t1,5000\t0,5000\t1\t2\t1\t2,05128\tA to B\r\n"
              "1\t3,5500\t3,0000\t0,5500\t \t1,25\t0,909091\t \tB to A\r\n"
              "2\t5,0000\t \t \t1,25\t \t \t \t \r\n  ");
}

TEST(GatesTableTextTest, CsvFormsHaveUnitsAndTheirOwnSeparators) {
    const std::string csv = BuildGatesTableText(GatesSample(), TableFormat::Csv);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "N,tA (s),tB (s),tAB (s),vA (m/s),vB (m/s),vAB (m/s),a (m/s^2),direction");
    EXPECT_NE(csv.find("\n2,5.000000,,,1.25,,,,\n"), std::string::npos) << csv;
    // No decimal separator is passed: this form writes decimal commas by itself, which cannot be
    // mistaken for the semicolons between cells.
    const std::string semicolon = BuildGatesTableText(GatesSample(), TableFormat::CsvSemicolon);
    EXPECT_NE(semicolon.find("\n0;1,000000;1,500000;0,500000;1;2;1;2,05128;A to B\n"),
              std::string::npos)
        << semicolon;
}

}  // namespace
}  // namespace sonotime
