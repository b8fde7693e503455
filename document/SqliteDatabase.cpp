/*
 * Wraps an SQLite connection, its prepared statements and its blob handles. Statements and blobs
 * borrow the connection's handle and pass their failures to SqliteDatabase::Fail, which builds a
 * DocumentFailure from the connection's last error; opening a blob and SqliteBlob::Read are the
 * exceptions and do not throw. GuardAsOutsideInput has to come before the queries it is to limit,
 * since its limits and deadline apply only from that call on.
 */
#include "SqliteDatabase.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace sonotime {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, int flags, std::string context)
    : context(std::move(context)) {
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        Fail("");
    }
    // Error codes then carry detail above their low byte, which is why Fail masks them.
    sqlite3_extended_result_codes(db, 1);
}

SqliteDatabase::~SqliteDatabase() {
    // Does nothing after Close, which leaves `db` null. Otherwise it puts off the actual closing
    // until statements and blobs still open are gone.
    sqlite3_close_v2(db);
}

void SqliteDatabase::GuardAsOutsideInput(std::chrono::steady_clock::duration timeBudget,
                                         int maxValueBytes) {
    for (const int option :
         {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_TRIGGER,
          SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION}) {
        // Defensive mode is the one option switched on; trusted schema, triggers, views and
        // extension loading are switched off.
        const int on = option == SQLITE_DBCONFIG_DEFENSIVE ? 1 : 0;
        if (sqlite3_db_config(db, option, on, nullptr) != SQLITE_OK) {
            Fail("");
        }
    }
    // A negative cache_size counts KiB, so the page cache is held to about 8 MiB. Without memory
    // mapping, a failed read comes back as an error code instead of a signal.
    Exec(
        "PRAGMA trusted_schema = OFF; PRAGMA cell_size_check = ON; PRAGMA cache_size = -8192; "
        "PRAGMA mmap_size = 0;");
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, maxValueBytes);
    budget = timeBudget;
    // One deadline covers all that runs on this connection from here on, not each statement anew.
    // SQLite calls the handler about every 10000 virtual machine instructions.
    deadline = std::chrono::steady_clock::now() + timeBudget;
    sqlite3_progress_handler(db, 10000, &SqliteDatabase::Progress, this);
}

int SqliteDatabase::Progress(void* database) {
    auto* self = static_cast<SqliteDatabase*>(database);
    if (std::chrono::steady_clock::now() > self->deadline) {
        // A result other than zero makes SQLite break off the statement. The flag lets Fail name
        // the time limit instead of a bare interruption.
        self->timedOut = true;
        return 1;
    }
    return 0;
}

void SqliteDatabase::Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("");
    }
}

void SqliteDatabase::Close() {
    // Unlike sqlite3_close_v2, this refuses while a statement or blob is still open; `db` then
    // stays set for the destructor.
    if (sqlite3_close(db) != SQLITE_OK) {
        Fail("");
    }
    db = nullptr;
}

void SqliteDatabase::Fail(const std::string& what) const {
    // Some paths (a blob written) do not record the system's error with the connection; the
    // one the failed write left is the reason then.
    const int lastSystemError = errno;
    if (timedOut) {
        throw DocumentFailure{
            "reading it takes longer than " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(budget).count()) +
            " s, more than a document of its size needs"};
    }
    std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    // The low byte is the basic code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff gives 10,
    // SQLITE_IOERR.
    const int primary = db != nullptr ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
    if (systemError == 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL)) {
        systemError = lastSystemError;
    }
    if (systemError != 0) {
        reason += std::string(": ") + std::strerror(systemError);
    }
    throw DocumentFailure{(what.empty() ? context : what) + " (" + reason + ")"};
}

SqliteStatement::SqliteStatement(SqliteDatabase& database, const char* sql) : database(database) {
    if (sqlite3_prepare_v2(database.Handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        database.Fail("");
    }
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    // NaN is stored as NULL and Real turns NULL back into NaN, so a missing number survives the
    // round trip.
    Check(std::isnan(value) ? sqlite3_bind_null(statement, index)
                            : sqlite3_bind_double(statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT has SQLite copy the text, so the caller's view may end before the statement
    // runs.
    Check(sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(statement, index));
    return *this;
}

SqliteStatement& SqliteStatement::BindZeroBlob(int index, std::int64_t bytes) {
    // Reserves the full size, filled with zeros. SqliteBlob::Write can then fill it in pieces but
    // cannot make it longer.
    Check(sqlite3_bind_zeroblob64(statement, index, static_cast<sqlite3_uint64>(bytes)));
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result != SQLITE_DONE) {
        database.Fail("");
    }
    return false;
}

void SqliteStatement::Execute() {
    // A row, if one comes, is dropped. The reset is needed before the statement can be bound
    // again, and clearing keeps old values out of parameters left unbound next time.
    Step();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

double SqliteStatement::Real(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_NULL
               ? std::numeric_limits<double>::quiet_NaN()
               : sqlite3_column_double(statement, column);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement, column);
    // NULL gives an empty string, so the caller cannot tell it from empty text.
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

void SqliteStatement::Check(int result) {
    if (result != SQLITE_OK) {
        database.Fail("");
    }
}

SqliteBlob::SqliteBlob(SqliteDatabase& database, const char* table, const char* column,
                       std::int64_t row, bool write)
    : database(database) {
    if (sqlite3_blob_open(database.Handle(), "main", table, column, row, write ? 1 : 0, &blob) !=
        SQLITE_OK) {
        // A failed open leaves `blob` null and throws nothing.
        blob = nullptr;
    }
}

bool SqliteBlob::Read(std::int64_t offset, void* into, std::int64_t count) const {
    return sqlite3_blob_read(blob, into, static_cast<int>(count), static_cast<int>(offset)) ==
           SQLITE_OK;
}

void SqliteBlob::Write(std::int64_t offset, const void* from, std::int64_t count) {
    if (sqlite3_blob_write(blob, from, static_cast<int>(count), static_cast<int>(offset)) !=
        SQLITE_OK) {
        database.Fail("");
    }
}

}  // namespace sonotime
