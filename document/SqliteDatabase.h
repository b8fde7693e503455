#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "DocumentFailure.h"

namespace sonotime {

// An SQLite connection whose failures become DocumentFailures with SQLite's reason (and the
// system's, for a failed read or write).
class SqliteDatabase {
  public:
    // `context` begins the message of every failure ("writing the document failed").
    SqliteDatabase(const std::filesystem::path& file, int flags, std::string context);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* Handle() const { return db; }

    // Reads the file as outside input, as SQLite's own guidance for files from elsewhere has it:
    // defensive mode, no trust in functions the schema names, no views or triggers run, no value
    // longer than `maxValueBytes` (a blob read in place is not held to it), a small page cache, and
    // every statement stopped once `timeBudget` has gone by since this call.
    void GuardAsOutsideInput(std::chrono::steady_clock::duration timeBudget, int maxValueBytes);

    void Exec(const char* sql);
    void Close();
    [[noreturn]] void Fail(const std::string& what) const;

  private:
    static int Progress(void* database);

    sqlite3* db = nullptr;
    std::string context;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::duration budget{};
    bool timedOut = false;
};

class SqliteStatement {
  public:
    SqliteStatement(SqliteDatabase& database, const char* sql);
    ~SqliteStatement() { sqlite3_finalize(statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, std::int64_t value);
    // A NaN is stored as NULL, an empty cell.
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& BindNull(int index);
    SqliteStatement& BindZeroBlob(int index, std::int64_t bytes);
    // True while there is a row.
    bool Step();
    // Steps once and makes the statement ready for the next bindings.
    void Execute();
    void Reset() { sqlite3_reset(statement); }

    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int Type(int column) const { return sqlite3_column_type(statement, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    // NULL reads as NaN.
    double Real(int column) const;
    std::string Text(int column) const;

  private:
    void Check(int result);

    SqliteDatabase& database;
    sqlite3_stmt* statement = nullptr;
};

// Incremental access to one blob, so that a long run's sound never has to be in memory at once.
class SqliteBlob {
  public:
    SqliteBlob(SqliteDatabase& database, const char* table, const char* column, std::int64_t row,
               bool write);
    ~SqliteBlob() { sqlite3_blob_close(blob); }
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    bool IsOpen() const { return blob != nullptr; }
    std::int64_t Size() const { return sqlite3_blob_bytes(blob); }
    bool Read(std::int64_t offset, void* into, std::int64_t count) const;
    void Write(std::int64_t offset, const void* from, std::int64_t count);

  private:
    SqliteDatabase& database;
    sqlite3_blob* blob = nullptr;
};

}  // namespace sonotime
