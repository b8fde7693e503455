#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Run.h"

namespace sonotime {

// What a run's row holds besides the run's own fields: the frames of its sound as encoded and
// how many passages of each gate have an exit cell. The writer fills them from the run before
// the row goes in; the reader keeps them until the run's sound and passages are read.
struct RunRowCounts {
    std::int64_t soundFrames = 0;
    std::int64_t exitCount = 0;
    std::int64_t exitCountB = 0;  // 0 with one gate
};

// One cell of a run's row: NULL, an integer, a real or a text. The reader hands a column only
// a cell of its kind (an integer for a real column as a real).
using RunCell = std::variant<std::monostate, std::int64_t, double, std::string>;

// One column of the run table, described once for the writer, the reader and the schema: its
// name, its declaration, the first document format that has it, and how a run's value goes
// into the cell and comes out of it.
struct RunColumn {
    enum class Kind { Integer, Real, Text };

    std::string_view name;
    std::string_view what;         // the words that name its value in a message
    std::string_view declaration;  // what follows the name in CREATE TABLE
    Kind kind;
    int sinceFormat;
    RunCell (*write)(const Run& run, const RunRowCounts& counts);
    // Takes the cell, of the column's kind, into `run` and `counts`; returns why it cannot (empty
    // when it can), as the end of a sentence that begins with the run's name ("its decimation 0
    // is out of range (4 to 441)"). Every setting is held to the range a user may choose.
    std::string (*read)(const RunCell& cell, Run& run, RunRowCounts& counts);
};

// The run table's columns in the order of the table, for every format.
std::span<const RunColumn> RunColumns();

// The run table as `format` declares it.
std::string RunTableSchema(int format);
// INSERT INTO run with a parameter a column, ?1 for the first.
std::string RunInsertStatement();
// SELECT of the columns a document of `format` has, in the order of RunColumns(), a row a run
// in the order of their numbers.
std::string RunSelectStatement(int format);

}  // namespace sonotime
