#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace sonotime::testing {

// The FLAC blob a document keeps of run `run`, as it lies in the file; `count` bytes of it from
// `offset` on where a count is given. Empty when the document or the run has none.
inline std::string RunSoundBlob(const std::filesystem::path& document, int run,
                                std::size_t offset = 0, std::size_t count = std::string::npos) {
    sqlite3* db = nullptr;
    std::string blob;
    if (sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT flac FROM sound WHERE run = ?1", -1, &select, nullptr);
        sqlite3_bind_int(select, 1, run);
        if (sqlite3_step(select) == SQLITE_ROW) {
            blob.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return offset < blob.size() ? blob.substr(offset, count) : std::string();
}

// Puts four bytes that are no FLAC stream ("RIFF") in place of run `run`'s sound, as a document
// damaged behind the program's back holds it. False when the document cannot be changed.
inline bool DamageRunSound(const std::filesystem::path& document, int run) {
    sqlite3* db = nullptr;
    bool done = sqlite3_open(document.c_str(), &db) == SQLITE_OK;
    const std::string sql =
        "UPDATE sound SET flac = x'52494646' WHERE run = " + std::to_string(run);
    done = done && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

}  // namespace sonotime::testing
