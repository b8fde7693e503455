#include "DocumentSchema.h"

#include <map>
#include <tuple>
#include <vector>

#include "RunColumns.h"

namespace sonotime {

namespace {

struct Table {
    const char* name;
    int sinceFormat;
    const char* create;  // the run table's comes from RunColumns, the passage tables' below
};

// Gate A's passages (passage) and gate B's (passage_b) have the same columns.
std::string PassageTable(const std::string& name) {
    return "CREATE TABLE " + name + R"sql( (
    run INTEGER NOT NULL REFERENCES run(number),
    number INTEGER NOT NULL,
    entry_time REAL NOT NULL,
    interval REAL,
    exit_time REAL,
    speed REAL,
    PRIMARY KEY (run, number)
);
)sql";
}

// docs/document-format.md describes each column.
const std::vector<Table> Tables{
    {"run", 1, nullptr},
    {"passage", 1, nullptr},
    {"passage_b", FormatWithTwoGates, nullptr},
    {"sound", 1, R"sql(CREATE TABLE sound (
    run INTEGER PRIMARY KEY REFERENCES run(number),
    flac BLOB NOT NULL
);
)sql"},
    {"gap", FormatWithGaps, R"sql(CREATE TABLE gap (
    run INTEGER NOT NULL REFERENCES run(number),
    frame INTEGER NOT NULL,
    lost_frames INTEGER NOT NULL,
    PRIMARY KEY (run, frame)
);
)sql"},
    // At most one row: the document's quantity, when one is chosen.
    {"varied_quantity", FormatWithVariedQuantity, R"sql(CREATE TABLE varied_quantity (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    name TEXT NOT NULL,
    unit TEXT NOT NULL
);
)sql"},
};

// What SQLite says of a schema's objects and columns, in a form two schemas compare in: every
// object by its name (type and table), every table's columns (name, type, NOT NULL, default,
// key, hidden) and the table's kind (rowid or not, strict or not).
struct SchemaShape {
    std::map<std::string, std::tuple<std::string, std::string>> objects;
    std::map<std::string, std::vector<std::string>> columns;
    std::map<std::string, std::string> kinds;
};

SchemaShape ShapeOf(SqliteDatabase& db) {
    SchemaShape shape;
    SqliteStatement objects(db, "SELECT type, name, tbl_name FROM sqlite_schema");
    while (objects.Step()) {
        shape.objects[objects.Text(1)] = {objects.Text(0), objects.Text(2)};
    }
    for (const auto& [name, object] : shape.objects) {
        if (std::get<0>(object) != "table") {
            continue;
        }
        SqliteStatement columns(db,
                                "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                "FROM pragma_table_xinfo(?1)");
        columns.Bind(1, std::string_view(name));
        while (columns.Step()) {
            std::string column;
            for (int i = 0; i < 6; ++i) {
                column += (columns.Type(i) == SQLITE_NULL ? "NULL" : columns.Text(i)) + "|";
            }
            shape.columns[name].push_back(column);
        }
        SqliteStatement kind(db, "SELECT type, wr, strict FROM pragma_table_list(?1)");
        kind.Bind(1, std::string_view(name));
        while (kind.Step()) {
            shape.kinds[name] = kind.Text(0) + "|" + kind.Text(1) + "|" + kind.Text(2);
        }
    }
    return shape;
}

}  // namespace

std::string DocumentSchema(int format) {
    std::string sql;
    for (const Table& table : Tables) {
        if (table.sinceFormat <= format) {
            const std::string name = table.name;
            sql += table.create != nullptr ? table.create
                   : name == "run"         ? RunTableSchema(format)
                                           : PassageTable(name);
        }
    }
    return sql;
}

std::string DocumentSchemaProblem(SqliteDatabase& db, int format) {
    SqliteDatabase model(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                         "the document's schema cannot be made");
    model.Exec(DocumentSchema(format).c_str());
    const SchemaShape expected = ShapeOf(model);
    const SchemaShape found = ShapeOf(db);
    for (const auto& [name, object] : found.objects) {
        if (!expected.objects.contains(name) || expected.objects.at(name) != object) {
            return "it has the " + std::get<0>(object) + " \"" + name + "\"";
        }
    }
    for (const auto& [name, object] : expected.objects) {
        if (!found.objects.contains(name)) {
            return "it has no " + std::get<0>(object) + " \"" + name + "\"";
        }
    }
    for (const auto& [name, columns] : expected.columns) {
        if (!found.columns.contains(name) || found.columns.at(name) != columns ||
            found.kinds.at(name) != expected.kinds.at(name)) {
            return "its table \"" + name + "\" has other columns";
        }
    }
    return {};
}

}  // namespace sonotime
