/*
 * Lays out measurement results as tables with a title row and a fixed order of columns. The Build
 * functions make a DelimitedTable, fill it row by row and take its text at the end, while the
 * experiment's table can go into any TableCells. Columns exist only by the order of the calls, so
 * a row has to write or skip a cell for every title. Values that may be missing go through one
 * helper that keeps this order.
 */
#include "ResultsText.h"

#include <cmath>
#include <vector>

#include "DelimitedTable.h"
#include "PendulumGravity.h"
#include "PicketFence.h"
#include "SampleStatistics.h"

namespace sonotime {
namespace {

// Seven digits keep a mean period of a few seconds to the microsecond.
constexpr int StatisticsDigits = 7;

// A missing value still takes up its cell, so the values after it stay under their own titles. The
// result is the base type, so calls chained after it are limited to what TableCells offers.
TableCells& Optional(TableCells& table, const std::optional<double>& value,
                     int digits = StatisticsDigits) {
    return value ? table.General(*value, digits) : table.Empty();
}

// Writes eight cells in the order of WriteStatisticsTitles; a column added to one needs its place
// in the other.
void WriteStatistics(DelimitedTable& table, const char* quantity, const char* unit,
                     const SampleStatistics& statistics) {
    table.Text(quantity).Text(unit).Integer(statistics.count);
    Optional(table, statistics.mean);
    Optional(table, statistics.standardDeviation);
    Optional(table, statistics.standardError);
    Optional(table, statistics.minimum);
    Optional(table, statistics.maximum);
    table.EndRow();
}

void WriteStatisticsTitles(DelimitedTable& table) {
    table.Text("quantity").Text("unit").Text("N").Text("mean").Text("standard deviation");
    table.Text("standard error").Text("minimum").Text("maximum").EndRow();
}

}  // namespace

std::string BuildStatisticsTable(const CrossingTables& tables, std::optional<double> pendulumLength,
                                 TableFormat format) {
    DelimitedTable table(format);
    WriteStatisticsTitles(table);

    // Kept in a variable because g is computed from the same statistics as the interval's line.
    const SampleStatistics intervals = SampleStatistics::Of(tables.intervals);
    WriteStatistics(table, tables.pendulumMode ? "period" : "interval", "s", intervals);
    WriteStatistics(table, "speed", "m/s", SampleStatistics::Of(tables.speeds));

    if (pendulumLength) {
        const PendulumGravity g =
            PendulumGravity::From(*pendulumLength, intervals, tables.pendulumMode);
        table.Text(tables.pendulumMode ? "g (small angle, T = mean period)"
                                       : "g (small angle, T = 2 x mean interval)");
        table.Text("m/s^2").Integer(intervals.count);
        // The row of g uses the same eight columns: its value stands under "mean" and its error
        // under "standard error", while the standard deviation, minimum and maximum stay empty.
        Optional(table, g.value).Empty();
        Optional(table, g.standardError).Empty().Empty().EndRow();
    }
    return table.Take();
}

std::string BuildGateStatisticsTable(const GatePairing& pairing, TableFormat format) {
    DelimitedTable table(format);
    WriteStatisticsTitles(table);
    struct Quantity {
        const char* name;
        const char* unit;
        // A pointer to a member names a column of Row without a value, so one loop can gather any
        // of the five quantities.
        std::optional<double> GatePairing::Row::*value;
    };
    const Quantity quantities[] = {{"tAB", "s", &GatePairing::Row::timeAB},
                                   {"vA", "m/s", &GatePairing::Row::speedA},
                                   {"vB", "m/s", &GatePairing::Row::speedB},
                                   {"vAB", "m/s", &GatePairing::Row::speedAB},
                                   {"a", "m/s^2", &GatePairing::Row::acceleration}};
    for (const Quantity& quantity : quantities) {
        std::vector<double> values;
        for (const GatePairing::Row& row : pairing.rows) {
            // Each quantity is gathered on its own, so N can differ between the lines: if one of
            // three rows with a direction lacks its `speedB`, vB counts 2 while tAB may count 3. A
            // row without a direction is passed over even where it holds a speed.
            if (row.direction && row.*quantity.value) {
                values.push_back(*(row.*quantity.value));
            }
        }
        WriteStatistics(table, quantity.name, quantity.unit, SampleStatistics::Of(values));
    }
    return table.Take();
}

std::string BuildPicketTable(const CrossingTables& tables, double stripeSpacing,
                             TableFormat format) {
    const PicketFence fence = PicketFence::From(tables.entryTimes, stripeSpacing);
    DelimitedTable table(format);
    table.Text("N").Text("t (s)").Text("dt (s)").Text("v (m/s)").EndRow();
    // Microseconds: the pairs of a fast card are a few milliseconds apart.
    for (std::size_t i = 0; i < fence.rows.size(); ++i) {
        const PicketFence::Row& row = fence.rows[i];
        // Rows are numbered from 0, as they are indexed in the fence.
        table.Integer(static_cast<long long>(i)).Fixed(row.time, 6).Fixed(row.interval, 6);
        table.General(row.velocity).EndRow();
    }
    // No cell was written since the last EndRow, so this one leaves the empty line.
    table.EndRow();
    table.Text("quantity").Text("unit").Text("value").Text("standard error").EndRow();
    table.Text("a").Text("m/s^2");
    Optional(table, fence.fit.slope);
    Optional(table, fence.fit.slopeError).EndRow();
    table.Text("v at t = 0").Text("m/s");
    Optional(table, fence.fit.intercept);
    Optional(table, fence.fit.interceptError).EndRow();
    return table.Take();
}

void WriteExperimentResultsTable(const ExperimentResults& results, TableCells& table) {
    // The uncertainty and its parts are known to a few digits at best.
    constexpr int UncertaintyDigits = 4;
    // Both branches of the loop below must fill these twelve columns, so a new title needs a cell
    // in each.
    for (const char* title :
         {"quantity", "unit", "value", "uncertainty", "N", "standard deviation", "minimum",
          "maximum", "statistical", "parameters", "clock", "crossing times"}) {
        table.Text(title);
    }
    table.EndRow();
    for (const ExperimentResults::Result& result : results.results) {
        table.Text(result.quantity).Text(result.unit);
        if (!result.value) {
            table.Text(result.WhyNoValue()).Empty().Integer(result.count);
            // Quantity, unit, reason, empty uncertainty and N are five cells; the seven empty ones
            // complete the twelve.
            table.Empty().Empty().Empty().Empty().Empty().Empty().Empty().EndRow();
            continue;
        }
        table.General(*result.value, StatisticsDigits);
        Optional(table, result.uncertainty, UncertaintyDigits).Integer(result.count);
        if (result.spread) {
            Optional(table, result.spread->standardDeviation);
            Optional(table, result.spread->minimum);
            Optional(table, result.spread->maximum);
        } else {
            // Without a spread its three cells are skipped, which keeps the uncertainty's parts
            // under their titles.
            table.Empty().Empty().Empty();
        }
        const ExperimentResults::Budget& budget = result.budget;
        table.General(budget.statistical, UncertaintyDigits);
        table.General(budget.parameters, UncertaintyDigits);
        table.General(budget.clock, UncertaintyDigits);
        Optional(table, budget.crossings, UncertaintyDigits).EndRow();
    }
}

std::string BuildExperimentResultsTable(const ExperimentResults& results, TableFormat format,
                                        char clipboardDecimalSeparator) {
    DelimitedTable table(format, clipboardDecimalSeparator);
    WriteExperimentResultsTable(results, table);
    return table.Take();
}

}  // namespace sonotime
