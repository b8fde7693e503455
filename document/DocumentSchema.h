#pragma once

#include <string>

#include "SqliteDatabase.h"

namespace sonotime {

// The first format with the gap table; documents of format 1 have none, and their runs no gaps.
inline constexpr int FormatWithGaps = 2;
// The first format with a second gate: run rows with gate B's five columns, passage_b.
inline constexpr int FormatWithTwoGates = 3;
// The first format with the run's experiment, its parameters and the passages left out; older
// runs take their experiment from their settings.
inline constexpr int FormatWithExperiments = 4;
// The first format with the run's clock correction; older runs have none.
inline constexpr int FormatWithClockCorrection = 5;
// The first format with the document's varied quantity (table varied_quantity) and, per run, its
// value of it, whether the graph over runs leaves the run out, and its recording's name.
inline constexpr int FormatWithVariedQuantity = 6;
// The same format has the clock correction's uncertainty; older runs have the uncalibrated
// card's.
inline constexpr int FormatWithClockUncertainty = 6;

// The CREATE statements of every table a document of `format` has.
std::string DocumentSchema(int format);

// Why the schema of `db` is not exactly that of a document of `format` (the same tables with the
// same columns, their keys' indexes and nothing else: no view, trigger or other index), or empty
// when it is. Read before any table is, since a view or a trigger would run the file's SQL.
std::string DocumentSchemaProblem(SqliteDatabase& db, int format);

}  // namespace sonotime
