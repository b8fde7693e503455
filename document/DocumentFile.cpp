/*
 * Measurement runs are stored in one SQLite database per document: settings, passage tables, gaps
 * and FLAC sound. Saving never touches the old document until the new one is complete: a temporary
 * file in the same folder is filled, synced and then renamed over the target. Opening first tells
 * the kind of file from its first bytes, then checks application id, format and integrity before
 * it reads the runs, and it can copy their sound out to FLAC files. Errors inside travel as
 * Failure exceptions, which Save and Open turn into a message; an empty message means success. The
 * small wrapper classes release files, connections, statements and blobs in their destructors, so
 * a throw at any step leaves the cleaning up to them.
 */
#include "DocumentFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "FlacSound.h"
#include "MeasurementEngine.h"
#include "StandardErrorSilencer.h"

namespace sonotime::DocumentFile {

namespace fs = std::filesystem;

namespace {

// Every table of the format written (format 1 had no gap table; formats 1 and 2 neither the
// run's last five columns nor passage_b). docs/document-format.md describes each column.
constexpr const char* Schema = R"sql(
CREATE TABLE run (
    number INTEGER PRIMARY KEY,
    start_time_ms INTEGER NOT NULL,
    sample_rate INTEGER NOT NULL,
    length_frames INTEGER NOT NULL,
    sound_frames INTEGER NOT NULL,
    sound_complete INTEGER NOT NULL,
    processing_mode TEXT NOT NULL,
    channel TEXT NOT NULL,
    decimation INTEGER NOT NULL,
    averages INTEGER NOT NULL,
    threshold REAL NOT NULL,
    hysteresis REAL NOT NULL,
    flag_length REAL NOT NULL,
    invert INTEGER NOT NULL,
    pendulum INTEGER NOT NULL,
    triggered INTEGER NOT NULL,
    exit_count INTEGER NOT NULL,
    gates INTEGER NOT NULL,
    gate_distance REAL NOT NULL,
    threshold_b REAL NOT NULL,
    hysteresis_b REAL NOT NULL,
    exit_count_b INTEGER NOT NULL
);
CREATE TABLE passage (
    run INTEGER NOT NULL REFERENCES run(number),
    number INTEGER NOT NULL,
    entry_time REAL NOT NULL,
    interval REAL,
    exit_time REAL,
    speed REAL,
    PRIMARY KEY (run, number)
);
CREATE TABLE passage_b (
    run INTEGER NOT NULL REFERENCES run(number),
    number INTEGER NOT NULL,
    entry_time REAL NOT NULL,
    interval REAL,
    exit_time REAL,
    speed REAL,
    PRIMARY KEY (run, number)
);
CREATE TABLE sound (
    run INTEGER PRIMARY KEY REFERENCES run(number),
    flac BLOB NOT NULL
);
CREATE TABLE gap (
    run INTEGER NOT NULL REFERENCES run(number),
    frame INTEGER NOT NULL,
    lost_frames INTEGER NOT NULL,
    PRIMARY KEY (run, frame)
);
)sql";

// The first format with the gap table; documents of format 1 have none, and their runs no gaps.
constexpr int FormatWithGaps = 2;
// The first format with a second gate; runs of older documents have one gate.
constexpr int FormatWithTwoGates = 3;

// Sound is copied in pieces of 1 MiB (1048576 bytes), the last one shorter: 2621440 bytes go as
// two full pieces and one of 524288.
constexpr std::size_t CopyChunk = 1 << 20;
// The first 16 bytes of every non-empty SQLite 3 database, the closing zero byte included.
constexpr std::array<char, 16> SqliteHeader{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                            'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// What went wrong inside Save or Open; never leaves this file.
struct Failure {
    // Goes behind "Cannot save ...: " or "Cannot open ...: ", so it starts in lower case and has
    // no full stop.
    std::string reason;
};

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Callers that do more work before the message is built copy errno into a variable first, because
// a later call may overwrite it.
std::string SystemError(int systemError) {
    return std::strerror(systemError);
}

// A file made in `folder` under a name of its own (`prefix`, a random part,
// `extension`), removed again unless kept.
class SideFile {
  public:
    // With O_EXCL the open fails if the name is taken, so a file that was made is certainly a new
    // one and no existing file is ever overwritten. The umask still takes bits away from `mode`.
    SideFile(const fs::path& folder, const std::string& prefix, const std::string& extension,
             mode_t mode) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char part[16];
            // Eight hexadecimal digits and the closing zero take 9 of the 16 bytes.
            std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
            path = folder / (prefix + part + extension);
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            // Another random name helps only against EEXIST. A missing folder or a lack of rights
            // would fail the same way every time, so those end the loop at once.
            if (fd >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            const int systemError = errno;
            path.clear();
            throw Failure{"no file can be made in the folder " + Quoted(folder) + " (" +
                          SystemError(systemError) + ")"};
        }
    }
    // An empty path means that there is nothing to remove: Keep and Unlink both clear it. The
    // descriptor is closed in either case.
    ~SideFile() {
        CloseFd();
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
    }
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    int Fd() const { return fd; }
    const fs::path& Path() const { return path; }
    void CloseFd() {
        if (fd >= 0) {
            ::close(fd);
            // Marks the descriptor as closed, so the destructor does not close the number a second
            // time when it may already belong to another file.
            fd = -1;
        }
    }
    // The file stays when this goes (it was renamed, or handed over).
    void Keep() { path.clear(); }
    // The file goes now, its descriptor stays usable.
    void Unlink() {
        ::unlink(path.c_str());
        // The name is free again from here on, so the destructor must not unlink it once more.
        path.clear();
    }

  private:
    fs::path path;
    int fd = -1;
};

// An SQLite connection whose failures become Failures with SQLite's reason.
class Database {
  public:
    // `context` begins the message of every failure ("writing the document failed").
    Database(const fs::path& file, int flags, std::string context) : context(std::move(context)) {
        // No flag used here includes SQLITE_OPEN_CREATE, so the file has to exist. SQLite leaves
        // `db` null when it has no memory for the connection, which Fail reports as such.
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            Fail("");
        }
        sqlite3_extended_result_codes(db, 1);
    }
    // After a successful Close `db` is null, and closing null does nothing. The _v2 call also
    // accepts a connection whose statements are still alive, as can happen while an exception
    // unwinds.
    ~Database() { sqlite3_close_v2(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return db; }

    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail("");
        }
    }
    // Closes with a result that can be reported, which the destructor cannot do. sqlite3_close
    // refuses with SQLITE_BUSY while a statement or blob is still open, so those must be gone
    // before this is called.
    void Close() {
        if (sqlite3_close(db) != SQLITE_OK) {
            Fail("");
        }
        db = nullptr;
    }

    // Throws the reason SQLite gives, with the system's error behind it if there is one. With an
    // empty `what` the message begins with the context, for example "writing the document failed
    // (database or disk is full: No space left on device)".
    [[noreturn]] void Fail(const std::string& what) const {
        // Some paths (a blob written) do not record the system's error with the
        // connection; the one the failed write left is the reason then.
        const int lastSystemError = errno;
        std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
        // Extended result codes carry the primary code in their low byte: SQLITE_IOERR_WRITE is
        // 778, and 778 & 0xff is 10, SQLITE_IOERR.
        const int primary = db != nullptr ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
        // The saved errno counts only for I/O errors and a full disk. With other codes, such as a
        // violated constraint, it may be left over from an unrelated call and would mislead.
        if (systemError == 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL)) {
            systemError = lastSystemError;
        }
        if (systemError != 0) {
            reason += ": " + SystemError(systemError);
        }
        throw Failure{(what.empty() ? context : what) + " (" + reason + ")"};
    }

  private:
    sqlite3* db = nullptr;
    std::string context;
};

// A prepared statement whose failures go through Database::Fail. It keeps a reference to the
// database, so it must not outlive it. The Bind calls return the statement, so they can be
// chained; their indexes count from 1, the columns of a row from 0.
class Statement {
  public:
    Statement(Database& database, const char* sql) : database(database) {
        if (sqlite3_prepare_v2(database.Handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
            database.Fail("");
        }
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(statement, index, value));
        return *this;
    }
    // A NaN is stored as NULL, an empty cell.
    Statement& Bind(int index, double value) {
        // Columns declared NOT NULL refuse such a value, so a NaN as entry time or threshold makes
        // the save fail, while a NaN interval, exit time or speed is stored as an empty cell.
        Check(std::isnan(value) ? sqlite3_bind_null(statement, index)
                                : sqlite3_bind_double(statement, index, value));
        return *this;
    }
    Statement& Bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's characters need not
        // live until the statement is stepped.
        Check(sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindNull(int index) {
        Check(sqlite3_bind_null(statement, index));
        return *this;
    }
    Statement& BindZeroBlob(int index, std::int64_t bytes) {
        // Reserves the space filled with zeros without holding it in memory; the content is
        // written afterwards through a SoundBlob.
        Check(sqlite3_bind_zeroblob64(statement, index, static_cast<sqlite3_uint64>(bytes)));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        // Anything but a row or the regular end is an error and throws, so a loop over Step cannot
        // take a read error for the end of the table.
        if (result != SQLITE_DONE) {
            database.Fail("");
        }
        return false;
    }
    // For statements without result rows that run again and again. SQLite accepts new bindings
    // only after a reset, and clearing the old ones keeps a value of the previous row from
    // slipping into the next.
    void Execute() {
        Step();
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    void Reset() { sqlite3_reset(statement); }

    std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
    // NULL reads as NaN.
    double Real(int column) const {
        // The type has to be asked for first, because sqlite3_column_double turns NULL into 0.0,
        // which could not be told from a measured zero.
        return sqlite3_column_type(statement, column) == SQLITE_NULL
                   ? MeasurementEngine::NoValue
                   : sqlite3_column_double(statement, column);
    }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(statement, column);
        // SQLite's pointer is valid only until the next step or reset, so the text is copied into
        // a string. NULL reads as an empty text.
        return text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }

  private:
    void Check(int result) {
        if (result != SQLITE_OK) {
            database.Fail("");
        }
    }

    Database& database;
    sqlite3_stmt* statement = nullptr;
};

// Incremental access to one sound blob, so a long run's sound never has to be
// in memory at once.
class SoundBlob {
  public:
    // The run's number serves as the rowid, which works because `run` is the INTEGER PRIMARY KEY
    // of the sound table. A failed open does not throw: the caller asks IsOpen and chooses the
    // message, since for a reader it means missing sound.
    SoundBlob(Database& database, std::int64_t run, bool write) : database(database) {
        if (sqlite3_blob_open(database.Handle(), "main", "sound", "flac", run, write ? 1 : 0,
                              &blob) != SQLITE_OK) {
            blob = nullptr;
        }
    }
    ~SoundBlob() { sqlite3_blob_close(blob); }
    SoundBlob(const SoundBlob&) = delete;
    SoundBlob& operator=(const SoundBlob&) = delete;

    bool IsOpen() const { return blob != nullptr; }
    std::int64_t Size() const { return sqlite3_blob_bytes(blob); }
    // Returns false instead of throwing, because it also serves as the callback of a ByteSource. A
    // range that reaches beyond the end of the blob fails too.
    bool Read(std::int64_t offset, void* into, std::int64_t count) const {
        return sqlite3_blob_read(blob, into, static_cast<int>(count), static_cast<int>(offset)) ==
               SQLITE_OK;
    }
    // The blob cannot grow here: its size was fixed by BindZeroBlob, and a write past the end is
    // an error.
    void Write(std::int64_t offset, const void* from, std::int64_t count) {
        if (sqlite3_blob_write(blob, from, static_cast<int>(count), static_cast<int>(offset)) !=
            SQLITE_OK) {
            database.Fail("");
        }
    }

  private:
    Database& database;
    sqlite3_blob* blob = nullptr;
};

// Flushes the file through a descriptor of its own; fsync covers the file's data no matter which
// descriptor wrote it. Needed because SQLite ran with its own syncs switched off.
void SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int systemError = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw Failure{"the new file cannot be written to the disk (" + SystemError(systemError) +
                      ")"};
    }
    ::close(fd);
}

// After a rename the folder's entry has to reach the disk too; a folder that
// cannot be synced (some file systems refuse) leaves the file saved all the same.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string RunName(std::int64_t number) {
    return "run " + std::to_string(number);
}

// A run with two gates keeps both channels' sound, one with one gate its gate's channel.
int SoundChannels(const Run& run) {
    return run.settings.twoGates ? 2 : 1;
}

// Encodes the run's sound into `flac` (a file nobody else sees) and checks that it
// decodes again before it goes into the document.
void EncodeSound(const Run& run, int flacFd, std::int64_t& frames, std::int64_t& flacBytes) {
    // Sets `frames` as well as writing the file; that number goes into the run's row and is what
    // the sound is checked against, now and at every later opening.
    if (auto error = EncodeFlacSound(run.sound, run.settings.channel, run.settings.sampleRate,
                                     flacFd, frames, run.settings.twoGates);
        !error.empty()) {
        throw Failure{RunName(run.number) + ": " + error};
    }
    // A run that kept no sound has an empty blob: FLAC without a frame is not
    // read back by every decoder.
    if (frames == 0) {
        flacBytes = 0;
        return;
    }
    // The end position is the size in bytes. Moving the file position does no harm, as pread takes
    // its offsets from its own argument.
    flacBytes = ::lseek(flacFd, 0, SEEK_END);
    const ByteSource encoded{flacBytes,
                             [flacFd](std::int64_t offset, void* into, std::int64_t count) {
                                 return ::pread(flacFd, into, count, offset) == count;
                             }};
    if (auto error = CheckFlacSound(encoded, run.settings.sampleRate, frames, SoundChannels(run));
        !error.empty()) {
        throw Failure{RunName(run.number) + ": encoding failed: " + error};
    }
}

// Exits may be fewer than entries, since the last passages may still lack one, but each exit has
// its speed. Intervals lie between entries: 4 entries need 3 intervals, 1 entry needs none, and
// the max makes 0 entries need none as well.
void CheckTables(const Run& run, const CrossingTables& tables) {
    if (tables.exitTimes.size() > tables.entryTimes.size() ||
        tables.speeds.size() != tables.exitTimes.size() ||
        tables.intervals.size() + 1 != std::max<std::size_t>(tables.entryTimes.size(), 1)) {
        throw Failure{RunName(run.number) + ": its tables do not fit together"};
    }
}

// One row a passage of `tables` through `insert` (into passage or passage_b).
void InsertPassages(Statement& insert, const Run& run, const CrossingTables& tables) {
    // Passages are numbered from 1, and an interval is stored with the later of its two entries.
    // With 3 entries and 2 exits, row 1 has no interval, row 2 takes intervals[0] and
    // exitTimes[1], and row 3 takes intervals[1] but has no exit and no speed.
    for (std::size_t k = 0; k < tables.entryTimes.size(); ++k) {
        const bool exited = k < tables.exitTimes.size();
        insert.Bind(1, std::int64_t{run.number})
            .Bind(2, static_cast<std::int64_t>(k + 1))
            .Bind(3, tables.entryTimes[k])
            .Bind(4, k > 0 ? tables.intervals[k - 1] : MeasurementEngine::NoValue)
            .Bind(5, exited ? tables.exitTimes[k] : MeasurementEngine::NoValue)
            .Bind(6, exited ? tables.speeds[k] : MeasurementEngine::NoValue);
        insert.Execute();
    }
}

void InsertRuns(Database& db, const fs::path& temp, std::span<const Run> runs);

// Expects `temp` to exist and be empty, which SQLite accepts as a new database.
void WriteRuns(const fs::path& temp, std::span<const Run> runs) {
    Database db(temp, SQLITE_OPEN_READWRITE, "writing the document failed");
    // The whole file is thrown away on a failure and synced once it is complete,
    // so neither a journal nor syncs along the way are of use.
    db.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    // SQLite does not change the journal mode or the synchronous setting inside a transaction, so
    // both are set before this. One transaction around all inserts also spares a commit per row.
    db.Exec("BEGIN");
    db.Exec(("PRAGMA application_id = " + std::to_string(ApplicationId) +
             "; PRAGMA user_version = " + std::to_string(FormatVersion) + ";")
                .c_str());
    db.Exec(Schema);
    // The statements live in a function of their own so that they are finalized when it returns;
    // otherwise the Close below would fail with SQLITE_BUSY.
    InsertRuns(db, temp, runs);
    db.Exec("COMMIT");
    db.Close();
}

// Fills the tables run by run. A run's row goes in before the passages, gaps and sound that refer
// to it, and its sound row must exist before the blob in it can be opened.
void InsertRuns(Database& db, const fs::path& temp, std::span<const Run> runs) {
    Statement insertRun(
        db,
        "INSERT INTO run (number, start_time_ms, sample_rate, length_frames, "
        "sound_frames, sound_complete, processing_mode, decimation, averages, "
        "threshold, hysteresis, flag_length, invert, pendulum, triggered, "
        "exit_count, channel, gates, gate_distance, threshold_b, hysteresis_b, exit_count_b) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
        "?18, ?19, ?20, ?21, ?22)");
    Statement insertPassage(db,
                            "INSERT INTO passage (run, number, entry_time, interval, exit_time, "
                            "speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement insertPassageB(db,
                             "INSERT INTO passage_b (run, number, entry_time, interval, "
                             "exit_time, speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement insertSound(db, "INSERT INTO sound (run, flac) VALUES (?1, ?2)");
    Statement insertGap(db, "INSERT INTO gap (run, frame, lost_frames) VALUES (?1, ?2, ?3)");

    for (const Run& run : runs) {
        const RunSettings& settings = run.settings;
        const CrossingTables& tables = run.tables;
        // A run with one gate has no gate B, whatever its second table holds.
        const CrossingTables tablesB = settings.twoGates ? run.tablesB : CrossingTables{};
        // Checked before anything of this run is inserted. The empty tables of a missing gate B
        // pass as well.
        CheckTables(run, tables);
        CheckTables(run, tablesB);
        const auto& gaps = run.sound.gaps;
        // Frames must rise strictly: two gaps at frame 100 are refused here with a message of
        // their own, before the primary key (run, frame) would refuse them with SQLite's.
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            if (gaps[i].frame < 0 || gaps[i].lostFrames <= 0 ||
                (i > 0 && gaps[i].frame <= gaps[i - 1].frame)) {
                throw Failure{RunName(run.number) + ": the gaps in its sound are out of order"};
            }
        }

        // The encoded sound goes to a nameless file on the document's own file system: it is
        // unlinked at once and lives on through its descriptor, so nothing stays behind even if
        // the program dies.
        SideFile flac(temp.parent_path(), temp.filename().string() + ".sound-", "", 0600);
        flac.Unlink();
        std::int64_t soundFrames = 0;
        std::int64_t flacBytes = 0;
        EncodeSound(run, flac.Fd(), soundFrames, flacBytes);

        // The indexes follow the column list of the INSERT above, not the order in the schema: the
        // channel is ?17 here although it stands before the decimation in the table.
        insertRun.Bind(1, std::int64_t{run.number})
            .Bind(2, std::int64_t{run.startTime.time_since_epoch().count()})
            .Bind(3, std::int64_t{settings.sampleRate})
            .Bind(4, run.lengthFrames)
            .Bind(5, soundFrames)
            .Bind(6, std::int64_t{run.soundComplete})
            .Bind(7, ProcessingModeName(settings.processingMode))
            .Bind(8, std::int64_t{settings.decimation})
            .Bind(9, std::int64_t{settings.averages})
            .Bind(10, settings.threshold)
            .Bind(11, settings.hysteresis)
            .Bind(12, settings.flagLength)
            .Bind(13, std::int64_t{settings.invert})
            .Bind(14, std::int64_t{settings.pendulum})
            .Bind(15, std::int64_t{settings.triggered})
            .Bind(16, static_cast<std::int64_t>(tables.exitTimes.size()))
            .Bind(17, InputChannelName(settings.channel))
            .Bind(18, std::int64_t{settings.twoGates ? 2 : 1})
            .Bind(19, settings.gateDistance)
            .Bind(20, settings.thresholdB)
            .Bind(21, settings.hysteresisB)
            .Bind(22, static_cast<std::int64_t>(tablesB.exitTimes.size()));
        insertRun.Execute();
        // The number of exits was stored with the run because the rows alone do not give it: an
        // exit that is missing and an exit time that is NaN both become NULL.
        InsertPassages(insertPassage, run, tables);
        InsertPassages(insertPassageB, run, tablesB);
        for (const SoundGap& gap : gaps) {
            insertGap.Bind(1, std::int64_t{run.number}).Bind(2, gap.frame).Bind(3, gap.lostFrames);
            insertGap.Execute();
        }

        // A new limit of -1 changes nothing and returns the current one. The test comes before the
        // blob is reserved, so an overlong sound gets a message that names the run.
        if (flacBytes > sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, -1)) {
            throw Failure{RunName(run.number) + ": its sound is too long for a document"};
        }
        insertSound.Bind(1, std::int64_t{run.number}).BindZeroBlob(2, flacBytes);
        insertSound.Execute();
        SoundBlob blob(db, run.number, true);
        if (!blob.IsOpen()) {
            db.Fail("");
        }
        std::vector<char> chunk(CopyChunk);
        // Does not run at all for a run without sound, whose blob stays empty.
        for (std::int64_t offset = 0; offset < flacBytes;) {
            const auto count = std::min<std::int64_t>(CopyChunk, flacBytes - offset);
            if (::pread(flac.Fd(), chunk.data(), count, offset) != count) {
                throw Failure{RunName(run.number) + ": its encoded sound cannot be read back (" +
                              SystemError(errno) + ")"};
            }
            blob.Write(offset, chunk.data(), count);
            offset += count;
        }
    }
}

// Reads one run's passages from `table` (passage, or passage_b for gate B) into `tables`.
void ReadPassages(Database& db, const std::string& table, Run& run, CrossingTables& tables,
                  std::int64_t exitCount) {
    Statement select(db, ("SELECT number, entry_time, interval, exit_time, speed FROM " + table +
                          " WHERE run = ?1 ORDER BY number")
                             .c_str());
    select.Bind(1, std::int64_t{run.number});
    tables.pendulumMode = run.settings.pendulum;
    while (select.Step()) {
        // The number of entries read so far is this row's index, so the numbers must run 1, 2, 3
        // without a hole. A missing row shows up as a wrong number at the next one.
        const auto k = static_cast<std::int64_t>(tables.entryTimes.size());
        if (select.Int(0) != k + 1 || std::isnan(select.Real(1))) {
            throw Failure{RunName(run.number) + ": its passages are damaged"};
        }
        tables.entryTimes.push_back(select.Real(1));
        // The first passage has no predecessor, so its interval cell is ignored, and the table
        // ends up with one interval fewer than entries.
        if (k > 0) {
            tables.intervals.push_back(select.Real(2));
        }
        if (k < exitCount) {
            tables.exitTimes.push_back(select.Real(3));
            tables.speeds.push_back(select.Real(4));
        }
    }
    // Catches a count larger than the rows can supply: with an exit count of 5 and 3 rows only 3
    // exits were collected. Missing rows at the end are found this way if the exits reached into
    // them.
    if (exitCount < 0 || static_cast<std::size_t>(exitCount) != tables.exitTimes.size()) {
        throw Failure{RunName(run.number) + ": its passages are damaged"};
    }
}

// Reads one run's gaps; each lies within its sound, after the one before.
void ReadGaps(Database& db, Run& run) {
    Statement select(db, "SELECT frame, lost_frames FROM gap WHERE run = ?1 ORDER BY frame");
    select.Bind(1, std::int64_t{run.number});
    while (select.Step()) {
        const SoundGap gap{select.Int(0), select.Int(1)};
        // A gap may lie exactly at the end of the sound, so `frame` may equal the number of
        // frames. That the frames rise follows from the ORDER BY and the primary key.
        if (gap.frame < 0 || gap.frame > run.sound.frames || gap.lostFrames <= 0) {
            throw Failure{RunName(run.number) + ": the gaps in its sound are damaged"};
        }
        run.sound.gaps.push_back(gap);
    }
}

void CheckSettings(const Run& run) {
    const RunSettings& settings = run.settings;
    // Builds the Failure and leaves the throwing to the caller.
    const auto outOfRange = [&](const std::string& what, std::int64_t value) {
        return Failure{RunName(run.number) + ": its " + what + " " + std::to_string(value) +
                       " is out of range"};
    };
    if (settings.sampleRate <= 0) {
        throw outOfRange("sample rate", settings.sampleRate);
    }
    if (settings.decimation < AcquisitionSettings::MinDecimation ||
        settings.decimation > AcquisitionSettings::MaxDecimation) {
        throw outOfRange("decimation", settings.decimation);
    }
    if (settings.averages < AcquisitionSettings::MinAverages ||
        settings.averages > AcquisitionSettings::MaxAverages) {
        throw outOfRange("number of averages", settings.averages);
    }
    if (run.lengthFrames < 0) {
        throw outOfRange("length", run.lengthFrames);
    }
}

// Writes a sound blob to a FLAC file of its own in `folder`.
fs::path ExtractSound(const SoundBlob& blob, const fs::path& folder, std::int64_t run) {
    SideFile out(folder, "run" + std::to_string(run) + "-", ".flac", 0600);
    std::vector<char> chunk(CopyChunk);
    const std::int64_t size = blob.Size();
    for (std::int64_t offset = 0; offset < size;) {
        const auto count = std::min<std::int64_t>(CopyChunk, size - offset);
        if (!blob.Read(offset, chunk.data(), count)) {
            throw Failure{RunName(run) + ": its sound cannot be read"};
        }
        if (::write(out.Fd(), chunk.data(), count) != count) {
            throw Failure{RunName(run) + ": its sound cannot be written to the folder " +
                          Quoted(folder) + " (" + SystemError(errno) + ")"};
        }
        offset += count;
    }
    out.CloseFd();
    // Copied before Keep, which clears the path held by `out`.
    fs::path path = out.Path();
    out.Keep();
    return path;
}

// Checks go from the general to the particular, so the message names the real cause: another
// program's database, a newer format, damage, then a single run. `extracted` is filled as the
// files are made, because the caller needs their names for removal when this throws.
std::vector<Run> ReadRuns(Database& db, const fs::path& soundFolder,
                          std::vector<fs::path>& extracted) {
    if (Statement id(db, "PRAGMA application_id"); !id.Step() || id.Int(0) != ApplicationId) {
        throw Failure{"it is an SQLite database but not a Sonotime document"};
    }
    Statement version(db, "PRAGMA user_version");
    // SQLite reports 0 for a database in which user_version was never set, which the test for
    // formats below 1 catches.
    const std::int64_t format = version.Step() ? version.Int(0) : 0;
    if (format > FormatVersion) {
        throw Failure{"it was written by a newer version of Sonotime (document format " +
                      std::to_string(format) + "; this version reads format " +
                      std::to_string(FormatVersion) + ")"};
    }
    if (format < 1) {
        throw Failure{"it is damaged (it has no document format)"};
    }
    // A sound database answers with the single row "ok"; otherwise the first row describes a
    // problem and becomes part of the message.
    if (Statement check(db, "PRAGMA quick_check"); !check.Step() || check.Text(0) != "ok") {
        throw Failure{"it is damaged (" + check.Text(0) + ")"};
    }

    // Formats 1 and 2 knew one gate only.
    const bool gateColumns = format >= FormatWithTwoGates;
    // The columns of gate B stand at the end, so columns 0 to 16 keep their indexes in every
    // format and just 17 to 21 depend on it.
    const std::string query =
        std::string(
            "SELECT number, start_time_ms, sample_rate, length_frames, sound_frames, "
            "sound_complete, processing_mode, decimation, averages, threshold, "
            "hysteresis, flag_length, invert, pendulum, triggered, exit_count, channel") +
        (gateColumns ? ", gates, gate_distance, threshold_b, hysteresis_b, exit_count_b" : "") +
        " FROM run ORDER BY number";
    Statement select(db, query.c_str());
    std::vector<Run> runs;
    std::vector<std::int64_t> exitCounts;
    std::vector<std::int64_t> exitCountsB;
    while (select.Step()) {
        Run& run = runs.emplace_back();
        run.number = static_cast<int>(select.Int(0));
        run.startTime = Run::StartTime(std::chrono::milliseconds(select.Int(1)));
        run.settings.sampleRate = static_cast<std::int32_t>(select.Int(2));
        run.lengthFrames = select.Int(3);
        run.sound.frames = select.Int(4);
        run.soundComplete = select.Int(5) != 0;
        const auto mode = ProcessingModeNamed(select.Text(6));
        if (!mode) {
            throw Failure{RunName(run.number) + ": its processing mode \"" + select.Text(6) +
                          "\" is unknown"};
        }
        run.settings.processingMode = *mode;
        run.settings.decimation = static_cast<std::int32_t>(select.Int(7));
        run.settings.averages = static_cast<std::int32_t>(select.Int(8));
        run.settings.threshold = select.Real(9);
        run.settings.hysteresis = select.Real(10);
        run.settings.flagLength = select.Real(11);
        run.settings.invert = select.Int(12) != 0;
        run.settings.pendulum = select.Int(13) != 0;
        run.settings.triggered = select.Int(14) != 0;
        exitCounts.push_back(select.Int(15));
        const auto channel = InputChannelNamed(select.Text(16));
        if (!channel) {
            throw Failure{RunName(run.number) + ": its channel \"" + select.Text(16) +
                          "\" is unknown"};
        }
        run.settings.channel = *channel;
        // Every run gets an entry, so both lists of exit counts keep the same indexes as `runs`.
        exitCountsB.push_back(0);
        if (gateColumns) {
            const std::int64_t gates = select.Int(17);
            if (gates != 1 && gates != 2) {
                throw Failure{RunName(run.number) + ": its number of gates " +
                              std::to_string(gates) + " is out of range"};
            }
            // The second gate's values are kept even for a run with one gate, but its passages are
            // then not read.
            run.settings.twoGates = gates == 2;
            run.settings.gateDistance = select.Real(18);
            run.settings.thresholdB = select.Real(19);
            run.settings.hysteresisB = select.Real(20);
            exitCountsB.back() = select.Int(21);
        }
        CheckSettings(run);
    }

    // By now the vector has its final size. The number of frames, the pendulum setting and the
    // number of gates were read above; the passages, gaps and sound are checked against them.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        ReadPassages(db, "passage", run, run.tables, exitCounts[i]);
        if (run.settings.twoGates) {
            ReadPassages(db, "passage_b", run, run.tablesB, exitCountsB[i]);
        }
        if (format >= FormatWithGaps) {
            ReadGaps(db, run);
        }
        const SoundBlob blob(db, run.number, false);
        if (!blob.IsOpen()) {
            throw Failure{RunName(run.number) + ": its sound is missing"};
        }
        // Both must be zero: an empty blob in a run that claims frames goes on to the FLAC check.
        if (blob.Size() == 0 && run.sound.frames == 0) {
            continue;  // the run kept no sound
        }
        const ByteSource source{blob.Size(),
                                [&blob](std::int64_t offset, void* into, std::int64_t count) {
                                    return blob.Read(offset, into, count);
                                }};
        // The sound is checked even if no folder was given and nothing is extracted.
        if (auto error = CheckFlacSound(source, run.settings.sampleRate, run.sound.frames,
                                        SoundChannels(run));
            !error.empty()) {
            throw Failure{RunName(run.number) + ": " + error};
        }
        if (!soundFolder.empty()) {
            run.sound.file = ExtractSound(blob, soundFolder, run.number);
            extracted.push_back(run.sound.file);
        }
    }
    return runs;
}

// What `file` holds; for an unreadable one, `reason` says why.
FileKind Examine(const fs::path& file, std::string& reason) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        reason = SystemError(errno);
        return FileKind::Unreadable;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileKind::Folder;
    }
    if (status.st_size == 0) {
        return FileKind::EmptyDocument;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemError(errno);
        return FileKind::Unreadable;
    }
    std::array<char, SqliteHeader.size()> header{};
    const auto read = ::read(fd, header.data(), header.size());
    ::close(fd);
    // A file shorter than 16 bytes gives a short read and cannot be a document; it still gets its
    // chance as a recording.
    if (read == static_cast<ssize_t>(header.size()) && header == SqliteHeader) {
        return FileKind::Document;
    }
    SF_INFO info{};
    // A damaged MPEG stream makes its decoder print notes of its own; whoever asks
    // gives the message that counts.
    const StandardErrorSilencer quiet;
    if (SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info)) {
        sf_close(sound);
        return FileKind::Recording;
    }
    return FileKind::Other;
}

}  // namespace

// Returns an empty string on success, otherwise the whole message. Up to the rename, a failure
// leaves the old document as it was.
std::string Save(const fs::path& file, std::span<const Run> runs) {
    const auto failed = [&](const std::string& reason) {
        return "Cannot save " + Quoted(file) + ": " + reason;
    };
    // The overload with an error code does not throw; a target that does not exist yet simply
    // counts as no folder.
    std::error_code error;
    if (fs::is_directory(file, error)) {
        return failed("it is a folder");
    }
    try {
        // The temporary file has to be in the target's folder, as rename works only within one
        // file system. A bare file name has no parent path, hence the ".".
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        SideFile temp(folder, "." + file.filename().string() + ".saving-", "", 0666);
        // SQLite opens the file itself by its path. On POSIX systems, closing any descriptor of a
        // file drops the process's locks on it, so this one is closed before SQLite takes its own.
        temp.CloseFd();
        // Without runs the file stays at zero bytes, which Open reads back as a document without
        // runs.
        if (!runs.empty()) {
            WriteRuns(temp.Path(), runs);
        }
        // The content must be on the disk before the name points to it; otherwise a crash after
        // the rename could leave an incomplete file in place of the old document.
        SyncFile(temp.Path());
        if (::rename(temp.Path().c_str(), file.c_str()) != 0) {
            throw Failure{"the new file cannot take its place (" + SystemError(errno) + ")"};
        }
        // The temporary name no longer exists after the rename, so there is nothing left to
        // remove.
        temp.Keep();
        SyncFolder(folder);
    } catch (const Failure& failure) {
        return failed(failure.reason);
    } catch (const std::exception& exception) {
        return failed(exception.what());
    }
    return {};
}

// Returns either the runs or an error, not both. With an empty `soundFolder` no sound is
// extracted; otherwise the extracted files are the caller's after a success.
Opened Open(const fs::path& file, const fs::path& soundFolder) {
    Opened opened;
    const auto failed = [&](const std::string& reason) {
        opened.runs.clear();
        opened.error = "Cannot open " + Quoted(file) + ": " + reason;
        return opened;
    };

    std::string reason;
    switch (Examine(file, reason)) {
        case FileKind::Unreadable:
            return failed(reason);
        case FileKind::Folder:
            return failed("it is a folder");
        case FileKind::EmptyDocument:
            // Neither runs nor an error: a file of zero bytes is a valid empty document.
            return opened;
        case FileKind::Recording:
            return failed("it is a sound recording, not a Sonotime document");
        case FileKind::Other:
            return failed("it is not a Sonotime document");
        case FileKind::Document:
            break;
    }

    std::vector<fs::path> extracted;
    try {
        // Opened read-only. The context also covers files that begin with SQLite's header but turn
        // out to be unreadable behind it.
        Database db(file, SQLITE_OPEN_READONLY, "it is damaged or cannot be read");
        opened.runs = ReadRuns(db, soundFolder, extracted);
    } catch (const Failure& failure) {
        // Runs read before the failing one may already have put their sound into the folder; the
        // caller never learns of these files, so they are removed here.
        for (const auto& path : extracted) {
            ::unlink(path.c_str());
        }
        return failed(failure.reason);
    } catch (const std::exception& exception) {
        for (const auto& path : extracted) {
            ::unlink(path.c_str());
        }
        return failed(exception.what());
    }
    return opened;
}

// Drops the reason for an unreadable file. `Document` means no more than SQLite's header here:
// another program's database gets the same answer and is turned away only by Open.
FileKind Classify(const fs::path& file) {
    std::string reason;
    return Examine(file, reason);
}

}  // namespace sonotime::DocumentFile
