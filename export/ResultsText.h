#pragma once

#include <optional>
#include <string>

#include "CrossingTables.h"
#include "ExperimentResults.h"
#include "GatePairing.h"
#include "TableCells.h"
#include "TableFormat.h"

namespace sonotime {

// One line per quantity (intervals, which are periods in pendulum mode; speeds)
// with N, mean, sample standard deviation, standard error of the mean, minimum
// and maximum. With a pendulum length (metres) a further line gives g from the
// mean period and its standard error; its name says whether the period is the
// mean interval (pendulum mode) or twice it (every passage recorded).
std::string BuildStatisticsTable(const CrossingTables& tables, std::optional<double> pendulumLength,
                                 TableFormat format);

// The same statistics over the pairs of two gates, a line each for tAB, vA, vB, vAB and a; an
// entry listed alone counts in none of them.
std::string BuildGateStatisticsTable(const GatePairing& pairing, TableFormat format);

// A picket fence: one row per pair of successive entries (middle time, interval,
// velocity), then after an empty line the acceleration from the line v(t) and the
// line's velocity at t = 0, each with its standard error.
std::string BuildPicketTable(const CrossingTables& tables, double stripeSpacing,
                             TableFormat format);

// An experiment's results: one row per result with its quantity, unit, value, standard
// uncertainty and N, then the standard deviation, minimum and maximum of the values a mean is
// taken of, and the uncertainty's parts (statistical, parameters, clock, crossing times). A
// result that cannot be computed says "not enough passages" in place of its value; a part that
// could not be estimated is an empty cell.
std::string BuildExperimentResultsTable(const ExperimentResults& results, TableFormat format,
                                        char clipboardDecimalSeparator = '.');
// The same table into any table (a workbook's sheet, an exported run's text).
void WriteExperimentResultsTable(const ExperimentResults& results, TableCells& table);

}  // namespace sonotime
