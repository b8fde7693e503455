/*
 * Checks the path from measured passages to the text a live view sends. A crossing snapshot and
 * the results computed from it become readouts, whose numbers are already text with decimals set
 * by the uncertainty, and these are then joined into one line of JSON. The tests compare exact
 * strings, so a change in rounding, key order or escaping shows up here. The readout and JSON
 * tests share one three-passage snapshot, whose last row is still incomplete.
 */
#include "LiveViewState.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Readout.h"

namespace sonotime {
namespace {

constexpr double None = MeasurementEngine::NoValue;

// Three passages of a pendulum; the newest is still in the beam.
CrossingSnapshot ThreePassages() {
    CrossingSnapshot tables;
    tables.entryTimes = {0.5, 2.50004, 4.5};
    // Each interval runs from its own row's entry to the next one, 2.50004 - 0.5 = 2.00004, so the
    // last row has none yet.
    tables.intervals = {2.00004, 1.99996, None};
    tables.exitTimes = {0.52, 2.52, None};
    tables.speeds = {1.1, 1.3, None};
    tables.rows = 3;
    tables.endedRows = 2;
    tables.pendulumMode = true;
    return tables;
}

TEST(FormatWithUncertaintyTest, TheUncertaintysTwoDigitsSetTheDecimals) {
    struct Case {
        double value, uncertainty;
        const char* valueText;
        const char* uncertaintyText;
    };
    // An uncertainty of 0.000153 keeps two digits as 0.00015, which gives five decimals and
    // 2.000041 becomes 2.00004. From 17 upwards no decimals are left, but whole digits stay: 170
    // is not cut further.
    const Case cases[] = {
        {9.81234, 0.0042, "9.8123", "0.0042"}, {2.000041, 0.000153, "2.00004", "0.00015"},
        {123.456, 1.7, "123.5", "1.7"},        {123.456, 17, "123", "17"},
        {1234.0, 170, "1234", "170"},          {-0.5, 0.025, "-0.500", "0.025"},
        {1.23456, 0.0, "1.2346", ""},          {1.23456, std::nan(""), "1.2346", ""},
    };
    for (const Case& c : cases) {
        // The 4 is the number of decimals used when the uncertainty is zero or NaN; its text is
        // then empty.
        const ValueText text = FormatWithUncertainty(c.value, c.uncertainty, 4);
        EXPECT_EQ(text.value, c.valueText) << c.value << " +- " << c.uncertainty;
        EXPECT_EQ(text.uncertainty, c.uncertaintyText) << c.value << " +- " << c.uncertainty;
    }
}

TEST(ReadoutTest, MilliUnitsMoveTheDecimalPointAsText) {
    struct Case {
        Readout readout;
        const char* value;
        const char* uncertainty;
        const char* unit;
    };
    // Value and uncertainty shift by three places together, so -0.012 with 0.004 becomes -12 with
    // 4. The value needs three decimals for that, which 0.05 lacks.
    const Case cases[] = {
        {{"dark time", "0.0475428", "0.0000052", "s", 3}, "47.5428", "0.0052", "ms"},
        {{"a", "-0.012", "0.004", "m/s^2", 3}, "-12", "4", "mm/s^2"},
        {{"speed", "0.0005", "", "m/s", 1}, "0.5", "", "mm/s"},
        {{"speed", "0.4627", "", "m/s", 1}, "0.4627", "", "m/s"},       // not below 0.1
        {{"omega0", "0.0512", "", "rad/s", 1}, "0.0512", "", "rad/s"},  // no milli-unit
        {{"Period", "0.05", "", "s", 1}, "0.05", "", "s"},              // too few decimals
    };
    for (const Case& c : cases) {
        const Readout milli = InMilliUnits(c.readout);
        EXPECT_EQ(milli.value, c.value) << c.readout.value;
        EXPECT_EQ(milli.uncertainty, c.uncertainty) << c.readout.value;
        EXPECT_EQ(milli.unit, c.unit) << c.readout.value;
    }
}

TEST(ReadoutTest, EachKindReadsItsColumnOrItsResult) {
    const CrossingSnapshot tables = ThreePassages();
    const ExperimentResults results = ExperimentResults::Of(
        CrossingTables::From(tables), ExperimentSetup{}, LeftOutPassages{}, nullptr);
    // Row 3 has no interval yet, so the value comes from an earlier row: 1.99996 at four decimals
    // reads 2.0000.
    const Readout period = MakeReadout({ReadoutKind::NewestInterval}, tables, 0.0, false, &results);
    EXPECT_EQ(period.quantity, "Period");
    EXPECT_EQ(period.value, "2.0000");
    EXPECT_EQ(period.unit, "s");
    // The newest speed is the newest passage's that has ended.
    EXPECT_EQ(MakeReadout({ReadoutKind::NewestSpeed}, tables, 0.0, false, &results).value, "1.300");
    const Readout frequency =
        MakeReadout({ReadoutKind::MeterValue}, tables, 1234.56789, true, &results);
    EXPECT_EQ(frequency.value, "1234.5679");
    EXPECT_EQ(frequency.unit, "Hz");

    // Each result of the experiment, as the results write it, with its uncertainty.
    const std::vector<ReadoutChoice> choices =
        ReadoutChoices(static_cast<int>(results.results.size()));
    // Three fixed choices come before the results, so result i is choice 3 + i.
    ASSERT_EQ(choices.size(), 3 + results.results.size());
    const ExperimentResults::Result* interval = results.Find("interval");
    ASSERT_TRUE(interval != nullptr && interval->value && interval->uncertainty);
    // Find returns a pointer into the results vector, so subtracting the vector's start gives the
    // index.
    const auto index = static_cast<int>(interval - results.results.data());
    const Readout mean = MakeReadout(choices[3 + index], tables, 0.0, false, &results);
    EXPECT_EQ(mean.quantity, "interval");
    const ValueText expected = FormatWithUncertainty(*interval->value, *interval->uncertainty, 0);
    EXPECT_EQ(mean.value, expected.value);
    EXPECT_EQ(mean.uncertainty, expected.uncertainty);
    // Three passages give two complete intervals.
    EXPECT_EQ(mean.count, 2);

    // With no rows and no results, a readout has an empty value instead of a zero that could pass
    // for a measurement.
    const CrossingSnapshot none;
    for (const ReadoutKind kind :
         {ReadoutKind::NewestInterval, ReadoutKind::NewestSpeed, ReadoutKind::Result}) {
        EXPECT_EQ(MakeReadout({kind}, none, 0.0, false, nullptr).value, "");
    }
    EXPECT_EQ(MakeReadout({ReadoutKind::MeterValue}, none, std::nan(""), false, nullptr).value, "");
}

TEST(LiveViewStateTest, RowsAreWrittenAsTheWindowsTableWritesThem) {
    const CrossingSnapshot tables = ThreePassages();
    const ExperimentResults results = ExperimentResults::Of(
        CrossingTables::From(tables), ExperimentSetup{}, LeftOutPassages{}, nullptr);
    // The run holds pointers to the tables and results, so both must outlive it.
    LiveViewRun run{"Run 3 \xC2\xB7 14:02 \"lab\" <b>\n", true, &tables, &results, 7, 1000};
    const std::string json = LiveViewStateJson(run);
    EXPECT_EQ(json.find('\n'), std::string::npos);  // one line: one server-sent event
    // Quotes, the opening angle bracket and the newline are escaped, while the UTF-8 bytes of the
    // middle dot pass unchanged.
    EXPECT_NE(json.find("\"run\":\"Run 3 \xC2\xB7 14:02 \\\"lab\\\" \\u003cb>\\u000a\""),
              std::string::npos)
        << json;
    // Cells are strings: row number from 1, entry time, interval and speed. A missing value
    // becomes an empty string, since JSON has no NaN.
    EXPECT_NE(json.find("\"rows\":[[\"1\",\"0.5000\",\"2.0000\",\"1.100\"],"
                        "[\"2\",\"2.5000\",\"2.0000\",\"1.300\"],[\"3\",\"4.5000\",\"\",\"\"]]"),
              std::string::npos)
        << json;
    const Readout interval = ResultReadout(*results.Find("interval"));
    EXPECT_NE(
        json.find("{\"quantity\":\"interval\",\"value\":\"" + interval.value +
                  "\",\"uncertainty\":\"" + interval.uncertainty + "\",\"unit\":\"s\",\"n\":2}"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"measuring\":true,\"pendulum\":true,\"picture\":7,\"sentAt\":1000"),
              std::string::npos)
        << json;

    // The picture message is the state's beginning, cut before the rows and closed with a brace,
    // so keys it needs must be written ahead of them.
    EXPECT_EQ(LiveViewPictureJson(run), json.substr(0, json.find(",\"rows\":")) + "}");
    // With two gates gate B's rows follow gate A's; with one there are none.
    EXPECT_EQ(json.find("rowsB"), std::string::npos);
    run.tablesB = &tables;
    EXPECT_NE(
        LiveViewStateJson(run).find("[\"3\",\"4.5000\",\"\",\"\"]],\"rowsB\":[[\"1\",\"0.5000\""),
        std::string::npos)
        << LiveViewStateJson(run);

    // Without tables or results the arrays are still written, only empty; rowsB alone is left out.
    const LiveViewRun empty;
    EXPECT_EQ(LiveViewStateJson(empty),
              "{\"run\":\"\",\"measuring\":false,\"pendulum\":false,\"picture\":0,\"sentAt\":0,"
              "\"workbook\":false,\"rows\":[],\"results\":[]}");
}

}  // namespace
}  // namespace sonotime
