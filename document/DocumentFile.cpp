#include "DocumentFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>

#include "DocumentFailure.h"
#include "DocumentSchema.h"
#include "FileReplacement.h"
#include "FlacSound.h"
#include "MeasurementEngine.h"
#include "RunColumns.h"
#include "SideFile.h"
#include "SqliteDatabase.h"

namespace sonotime::DocumentFile {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t CopyChunk = 1 << 20;

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Callers that do more work before the message is built copy errno into a variable first, because
// a later call may overwrite it.
std::string SystemError(int systemError) {
    return std::strerror(systemError);
}

// A run's sound, read or written in place.
class SoundBlob : public SqliteBlob {
  public:
    SoundBlob(SqliteDatabase& database, std::int64_t run, bool write)
        : SqliteBlob(database, "sound", "flac", run, write) {}
};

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
    // A run without sound at hand (it kept none, or the document's was damaged) keeps its tables.
    if (run.sound.file.empty() && (run.sound.frames == 0 || !run.soundDamage.empty())) {
        frames = 0;
        flacBytes = 0;
        return;
    }
    if (auto error = EncodeFlacSound(run.sound, run.settings.channel, run.settings.sampleRate,
                                     flacFd, frames, run.settings.twoGates);
        !error.empty()) {
        throw DocumentFailure{RunName(run.number) + ": " + error};
    }
    // A run that kept no sound has an empty blob: FLAC without a frame is not
    // read back by every decoder.
    if (frames == 0) {
        flacBytes = 0;
        return;
    }
    flacBytes = ::lseek(flacFd, 0, SEEK_END);
    const ByteSource encoded{flacBytes,
                             [flacFd](std::int64_t offset, void* into, std::int64_t count) {
                                 return ::pread(flacFd, into, count, offset) == count;
                             }};
    if (auto error = CheckFlacSound(encoded, run.settings.sampleRate, frames, SoundChannels(run));
        !error.empty()) {
        throw DocumentFailure{RunName(run.number) + ": encoding failed: " + error};
    }
}

// A file descriptor closed when it goes (none: -1).
struct ClosedAtEnd {
    explicit ClosedAtEnd(int fd) : fd(fd) {}
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;
    ~ClosedAtEnd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    const int fd;
};

// The run's sound encoded ahead of the save, opened for reading with its frames and bytes, when
// it fits the run and its file still says what it held when it was checked; -1 otherwise.
int OpenEncodedSound(const Run& run, std::int64_t& frames, std::int64_t& flacBytes) {
    const EncodedSound& encoded = run.sound.encoded;
    // A sound without a frame is saved as an empty blob, which only EncodeSound gives.
    if (!run.soundDamage.empty() || !run.Fits(encoded) || encoded.frames == 0 ||
        !FlacHeaderFits(encoded.file, run.settings.sampleRate, encoded.frames,
                        SoundChannels(run))) {
        return -1;
    }
    const int fd = ::open(encoded.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A file cut short or grown since it was checked is not the one that was.
    if (::lseek(fd, 0, SEEK_END) != encoded.bytes) {
        ::close(fd);
        return -1;
    }
    frames = encoded.frames;
    flacBytes = encoded.bytes;
    return fd;
}

void CheckTables(const Run& run, const CrossingTables& tables) {
    if (tables.exitTimes.size() > tables.entryTimes.size() ||
        tables.speeds.size() != tables.exitTimes.size() ||
        tables.intervals.size() + 1 != std::max<std::size_t>(tables.entryTimes.size(), 1)) {
        throw DocumentFailure{RunName(run.number) + ": its tables do not fit together"};
    }
}

// One row a passage of `tables` through `insert` (into passage or passage_b).
void InsertPassages(SqliteStatement& insert, const Run& run, const CrossingTables& tables) {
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

// Whether a document holds its runs' sound, or only notes how much lies in each run's own file.
enum class SoundIn { Document, OwnFile };

void InsertRuns(SqliteDatabase& db, const fs::path& temp, std::span<const Run> runs, SoundIn sound);

void WriteRuns(const fs::path& temp, std::span<const Run> runs, const VariedQuantity& quantity,
               SoundIn sound) {
    SqliteDatabase db(temp, SQLITE_OPEN_READWRITE, "writing the document failed");
    // The whole file is thrown away on a failure and synced once it is complete,
    // so neither a journal nor syncs along the way are of use.
    db.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    db.Exec("BEGIN");
    db.Exec(("PRAGMA application_id = " + std::to_string(ApplicationId) +
             "; PRAGMA user_version = " + std::to_string(FormatVersion) + ";")
                .c_str());
    db.Exec(DocumentSchema(FormatVersion).c_str());
    if (!quantity.Empty()) {
        if (const std::string problem = quantity.Problem(); !problem.empty()) {
            throw DocumentFailure{problem};
        }
        SqliteStatement insert(db,
                               "INSERT INTO varied_quantity (id, name, unit) VALUES (1, ?1, ?2)");
        insert.Bind(1, std::string_view(quantity.name)).Bind(2, std::string_view(quantity.unit));
        insert.Execute();
    }
    InsertRuns(db, temp, runs, sound);
    db.Exec("COMMIT");
    db.Close();
}

void InsertRuns(SqliteDatabase& db, const fs::path& temp, std::span<const Run> runs,
                SoundIn sound) {
    SqliteStatement insertRun(db, RunInsertStatement().c_str());
    SqliteStatement insertPassage(
        db,
        "INSERT INTO passage (run, number, entry_time, interval, exit_time, "
        "speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    SqliteStatement insertPassageB(db,
                                   "INSERT INTO passage_b (run, number, entry_time, interval, "
                                   "exit_time, speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    SqliteStatement insertSound(db, "INSERT INTO sound (run, flac) VALUES (?1, ?2)");
    SqliteStatement insertGap(db, "INSERT INTO gap (run, frame, lost_frames) VALUES (?1, ?2, ?3)");

    for (const Run& given : runs) {
        // A sound read from a document and not yet decoded to the end is checked before it goes
        // into another: a damaged one goes in as a damaged run's does, as none. (A run's journal
        // only notes how much lies in its own file.)
        std::optional<Run> settled;
        if (sound == SoundIn::Document && !given.sound.checked && !given.sound.file.empty()) {
            settled = given;
            SettleSound(*settled, CheckRunSound(given));
        }
        const Run& run = settled ? *settled : given;
        const RunSettings& settings = run.settings;
        const CrossingTables& tables = run.tables;
        // A run with one gate has no gate B, whatever its second table holds.
        const CrossingTables tablesB = settings.twoGates ? run.tablesB : CrossingTables{};
        CheckTables(run, tables);
        CheckTables(run, tablesB);
        const auto& gaps = run.sound.gaps;
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            if (gaps[i].frame < 0 || gaps[i].lostFrames <= 0 ||
                (i > 0 && gaps[i].frame <= gaps[i - 1].frame)) {
                throw DocumentFailure{RunName(run.number) +
                                      ": the gaps in its sound are out of order"};
            }
        }

        SideFile flac(temp.parent_path(), temp.filename().string() + ".sound-", "", 0600);
        flac.Unlink();
        std::int64_t soundFrames = run.sound.frames;
        std::int64_t flacBytes = 0;
        // An encoding made before the save is copied as it stands; a run without one is
        // encoded now.
        const ClosedAtEnd encoded{
            sound == SoundIn::Document ? OpenEncodedSound(run, soundFrames, flacBytes) : -1};
        const int soundFd = encoded.fd >= 0 ? encoded.fd : flac.Fd();
        if (sound == SoundIn::Document && encoded.fd < 0) {
            EncodeSound(run, flac.Fd(), soundFrames, flacBytes);
        }

        const RunRowCounts counts{soundFrames, static_cast<std::int64_t>(tables.exitTimes.size()),
                                  static_cast<std::int64_t>(tablesB.exitTimes.size())};
        if (run.variedValue) {
            if (const std::string problem = VariedQuantity::ValueProblem(*run.variedValue);
                !problem.empty()) {
                throw DocumentFailure{RunName(run.number) + ": its varied value: " + problem};
            }
        }
        const auto columns = RunColumns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int index = static_cast<int>(c + 1);
            std::visit(
                [&](const auto& value) {
                    using Value = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<Value, std::monostate>) {
                        insertRun.BindNull(index);
                    } else if constexpr (std::is_same_v<Value, std::string>) {
                        insertRun.Bind(index, std::string_view(value));
                    } else {
                        insertRun.Bind(index, value);
                    }
                },
                columns[c].write(run, counts));
        }
        insertRun.Execute();
        InsertPassages(insertPassage, run, tables);
        InsertPassages(insertPassageB, run, tablesB);
        for (const SoundGap& gap : gaps) {
            insertGap.Bind(1, std::int64_t{run.number}).Bind(2, gap.frame).Bind(3, gap.lostFrames);
            insertGap.Execute();
        }

        if (flacBytes > sqlite3_limit(db.Handle(), SQLITE_LIMIT_LENGTH, -1)) {
            throw DocumentFailure{RunName(run.number) + ": its sound is too long for a document"};
        }
        insertSound.Bind(1, std::int64_t{run.number}).BindZeroBlob(2, flacBytes);
        insertSound.Execute();
        SoundBlob blob(db, run.number, true);
        if (!blob.IsOpen()) {
            db.Fail("");
        }
        std::vector<char> chunk(CopyChunk);
        for (std::int64_t offset = 0; offset < flacBytes;) {
            const auto count = std::min<std::int64_t>(CopyChunk, flacBytes - offset);
            if (::pread(soundFd, chunk.data(), count, offset) != count) {
                throw DocumentFailure{RunName(run.number) +
                                      ": its encoded sound cannot be read back (" +
                                      SystemError(errno) + ")"};
            }
            blob.Write(offset, chunk.data(), count);
            offset += count;
        }
    }
}

// Why the cell is not a number (an empty cell is, as NaN, when `empty` allows it), or empty.
std::string NotANumber(const SqliteStatement& select, int column, bool empty) {
    const int type = select.Type(column);
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
        return std::isfinite(select.Real(column)) ? std::string() : "is not a finite number";
    }
    return type == SQLITE_NULL && empty ? std::string() : "is not a number";
}

// How far an interval read may stray from the difference of its entry times: the rounding of
// times rebased to a later start (a run split by Clear data), far below any time that means
// something.
double IntervalTolerance(double entry) {
    return 1e-9 * std::max(1.0, std::abs(entry));
}

// Reads one run's passages from `table` (passage, or passage_b for gate B) into `tables`: one
// passage after the other, each entry a finite time not before the one before it, each exit not
// before its entry.
void ReadPassages(SqliteDatabase& db, const std::string& table, Run& run, CrossingTables& tables,
                  std::int64_t exitCount) {
    SqliteStatement select(db, ("SELECT number, entry_time, interval, exit_time, speed FROM " +
                                table + " WHERE run = ?1 ORDER BY number")
                                   .c_str());
    select.Bind(1, std::int64_t{run.number});
    tables.pendulumMode = run.settings.pendulum;
    const auto damaged = [&](const std::string& why) {
        return DocumentFailure{RunName(run.number) + ": its passages are damaged" +
                               (why.empty() ? "" : " (" + why + ")")};
    };
    constexpr std::array<const char*, 4> what{"entry time", "interval", "exit time", "speed"};
    while (select.Step()) {
        const auto k = static_cast<std::int64_t>(tables.entryTimes.size());
        const std::string passage = "passage " + std::to_string(k + 1);
        if (select.Type(0) != SQLITE_INTEGER || select.Int(0) != k + 1) {
            throw damaged(passage + " is missing");
        }
        for (int column = 1; column <= 4; ++column) {
            if (const std::string problem = NotANumber(select, column, column > 1);
                !problem.empty()) {
                throw damaged(passage + ": its " + what[column - 1] + " " + problem);
            }
        }
        const double entry = select.Real(1);
        if (k > 0 && entry < tables.entryTimes.back()) {
            throw damaged(passage + " enters before passage " + std::to_string(k));
        }
        tables.entryTimes.push_back(entry);
        // A time from one entry to the next and a speed are never negative; the results would
        // pass such an interval by or take its speed, and give another answer than the run's.
        for (const int column : {2, 4}) {
            if (select.Type(column) != SQLITE_NULL && select.Real(column) < 0.0) {
                throw damaged(passage + ": its " + what[column - 1] + " is negative");
            }
        }
        if (k > 0) {
            // The interval is the time from the entry before to this one, as the detector gives
            // it: one that says otherwise means an entry time or the interval was changed.
            const double interval = select.Real(2);
            if (select.Type(2) != SQLITE_NULL &&
                std::abs(interval - (entry - tables.entryTimes[k - 1])) >
                    IntervalTolerance(entry)) {
                throw damaged(passage + ": its interval does not fit its entry time");
            }
            tables.intervals.push_back(interval);
        }
        if (k < exitCount) {
            if (select.Real(3) < entry) {
                throw damaged(passage + " leaves before it enters");
            }
            tables.exitTimes.push_back(select.Real(3));
            tables.speeds.push_back(select.Real(4));
        }
    }
    if (exitCount < 0 || static_cast<std::size_t>(exitCount) != tables.exitTimes.size()) {
        throw damaged("");
    }
}

// Reads one run's gaps; each lies within its sound, after the one before, and all of them
// together within the run's length (which counts the frames they lost).
void ReadGaps(SqliteDatabase& db, Run& run) {
    SqliteStatement select(db, "SELECT frame, lost_frames FROM gap WHERE run = ?1 ORDER BY frame");
    select.Bind(1, std::int64_t{run.number});
    std::int64_t lost = 0;
    while (select.Step()) {
        const SoundGap gap{select.Int(0), select.Int(1)};
        if (select.Type(0) != SQLITE_INTEGER || select.Type(1) != SQLITE_INTEGER || gap.frame < 0 ||
            gap.frame > run.sound.frames || gap.lostFrames <= 0) {
            throw DocumentFailure{RunName(run.number) + ": the gaps in its sound are damaged"};
        }
        if (gap.lostFrames > run.lengthFrames - lost) {
            throw DocumentFailure{RunName(run.number) +
                                  ": the gaps in its sound are longer than the run"};
        }
        lost += gap.lostFrames;
        run.sound.gaps.push_back(gap);
    }
}

// The cell of `column` if it is of the column's kind (an integer counts as a real), or NULL in a
// column that may be.
std::optional<RunCell> CellOf(const SqliteStatement& select, int column, const RunColumn& of) {
    const int type = select.Type(column);
    if (type == SQLITE_NULL && of.declaration.find("NOT NULL") == std::string_view::npos) {
        return std::optional<RunCell>(std::in_place);
    }
    switch (of.kind) {
        case RunColumn::Kind::Integer:
            if (type == SQLITE_INTEGER) {
                return select.Int(column);
            }
            break;
        case RunColumn::Kind::Real:
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                return select.Real(column);
            }
            break;
        case RunColumn::Kind::Text:
            if (type == SQLITE_TEXT) {
                return select.Text(column);
            }
            break;
    }
    return std::nullopt;
}

const char* KindName(RunColumn::Kind kind) {
    switch (kind) {
        case RunColumn::Kind::Integer:
            return "a whole number";
        case RunColumn::Kind::Real:
            return "a number";
        case RunColumn::Kind::Text:
            return "a name";
    }
    return "";
}

// Writes a sound blob to a FLAC file of its own in `folder`.
fs::path ExtractSound(const SoundBlob& blob, const fs::path& folder, std::int64_t run) {
    SideFile out(folder, "run" + std::to_string(run) + "-", ".flac", 0600);
    std::vector<char> chunk(CopyChunk);
    const std::int64_t size = blob.Size();
    for (std::int64_t offset = 0; offset < size;) {
        const auto count = std::min<std::int64_t>(CopyChunk, size - offset);
        if (!blob.Read(offset, chunk.data(), count)) {
            throw DocumentFailure{RunName(run) + ": its sound cannot be read"};
        }
        if (::write(out.Fd(), chunk.data(), count) != count) {
            throw DocumentFailure{RunName(run) + ": its sound cannot be written to the folder " +
                                  Quoted(folder) + " (" + SystemError(errno) + ")"};
        }
        offset += count;
    }
    out.CloseFd();
    fs::path path = out.Path();
    out.Keep();
    return path;
}

// The first of the problems SQLite's check lists, in one line: it begins its list with the
// database's name and may list a problem a page.
std::string FirstProblem(std::string problems) {
    constexpr std::string_view Heading = "*** in database main ***\n";
    if (problems.starts_with(Heading)) {
        problems.erase(0, Heading.size());
    }
    return problems.substr(0, problems.find('\n'));
}

// A document's texts are names of a few letters; its sound is read in place, not as a value.
constexpr int MaxValueBytes = 1 << 20;

// Time enough to check and read a document of the file's size on a slow disk, and a bound on a
// file made to keep the reader busy.
std::chrono::steady_clock::duration ReadingBudget(const fs::path& file) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    const auto megabytes = error ? 0 : static_cast<std::int64_t>(bytes >> 20);
    return std::chrono::seconds(10) + std::chrono::milliseconds(100) * megabytes;
}

// The file as an SQLite URI that reads it as it is: immutable, so that SQLite takes no lock and
// makes no -wal, -shm or -journal file beside it (a document is replaced whole by a rename,
// never changed in place, so the file under an open never changes).
std::string ReadOnlyUri(const fs::path& file) {
    std::string uri = "file://";
    for (const char c : fs::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// The document's quantity: none, or the one row of a name and a unit as a user may type them.
VariedQuantity ReadQuantity(SqliteDatabase& db) {
    SqliteStatement select(db, "SELECT name, unit FROM varied_quantity");
    VariedQuantity quantity;
    for (int row = 0; select.Step(); ++row) {
        if (row > 0) {
            throw DocumentFailure{"it has more than one varied quantity"};
        }
        if (select.Type(0) != SQLITE_TEXT || select.Type(1) != SQLITE_TEXT) {
            throw DocumentFailure{"its varied quantity is not a name and a unit"};
        }
        quantity = {select.Text(0), select.Text(1)};
        if (const std::string problem = quantity.Problem(); !problem.empty()) {
            throw DocumentFailure{"its varied quantity is damaged (" + problem + ")"};
        }
    }
    return quantity;
}

std::vector<Run> ReadRuns(SqliteDatabase& db, const fs::path& soundFolder, SoundCheck check,
                          std::vector<fs::path>& extracted, VariedQuantity& quantity) {
    if (SqliteStatement id(db, "PRAGMA application_id"); !id.Step() || id.Int(0) != ApplicationId) {
        throw DocumentFailure{"it is an SQLite database but not a Sonotime document"};
    }
    SqliteStatement version(db, "PRAGMA user_version");
    const std::int64_t format = version.Step() ? version.Int(0) : 0;
    if (format > FormatVersion) {
        throw DocumentFailure{"it was written by a newer version of Sonotime (document format " +
                              std::to_string(format) + "; this version reads format " +
                              std::to_string(FormatVersion) + ")"};
    }
    if (format < 1) {
        throw DocumentFailure{"it is damaged (it has no document format)"};
    }
    if (const std::string problem = DocumentSchemaProblem(db, static_cast<int>(format));
        !problem.empty()) {
        throw DocumentFailure{"it is not a Sonotime document (" + problem + ")"};
    }
    if (SqliteStatement check(db, "PRAGMA quick_check"); !check.Step() || check.Text(0) != "ok") {
        throw DocumentFailure{"it is damaged (" + FirstProblem(check.Text(0)) + ")"};
    }

    if (format >= FormatWithVariedQuantity) {
        quantity = ReadQuantity(db);
    }
    SqliteStatement select(db, RunSelectStatement(static_cast<int>(format)).c_str());
    std::vector<Run> runs;
    std::vector<RunRowCounts> counts;
    while (select.Step()) {
        Run& run = runs.emplace_back();
        RunRowCounts& count = counts.emplace_back();
        // Named by the number as it stands, which may be no run's number.
        const std::string name = "run " + select.Text(0);
        int index = 0;
        for (const RunColumn& column : RunColumns()) {
            if (column.sinceFormat > format) {
                continue;
            }
            const auto cell = CellOf(select, index++, column);
            if (!cell) {
                throw DocumentFailure{name + ": its " + std::string(column.what) + " is not " +
                                      KindName(column.kind)};
            }
            if (const std::string problem = column.read(*cell, run, count); !problem.empty()) {
                throw DocumentFailure{name + ": " + problem};
            }
        }
        run.sound.frames = count.soundFrames;
        if (format < FormatWithExperiments) {
            run.experiment.experiment = run.settings.twoGates   ? Experiment::TwoGates
                                        : run.settings.pendulum ? Experiment::Pendulum
                                                                : Experiment::Gate;
        }
    }

    for (std::size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        ReadPassages(db, "passage", run, run.tables, counts[i].exitCount);
        if (run.settings.twoGates) {
            ReadPassages(db, "passage_b", run, run.tablesB, counts[i].exitCountB);
        }
        if (format >= FormatWithGaps) {
            ReadGaps(db, run);
        }
        // A run whose sound is damaged opens with its tables, marked, and the others whole.
        const SoundBlob blob(db, run.number, false);
        if (!blob.IsOpen()) {
            run.soundDamage = "its sound is missing";
            continue;
        }
        if (blob.Size() == 0 && run.sound.frames == 0) {
            continue;  // the run kept no sound
        }
        const ByteSource source{blob.Size(),
                                [&blob](std::int64_t offset, void* into, std::int64_t count) {
                                    return blob.Read(offset, into, count);
                                }};
        const auto problem = check == SoundCheck::Whole
                                 ? CheckFlacSound(source, run.settings.sampleRate, run.sound.frames,
                                                  SoundChannels(run))
                                 : CheckFlacHeader(source, run.settings.sampleRate,
                                                   run.sound.frames, SoundChannels(run));
        if (!problem.empty()) {
            run.soundDamage = problem;
            continue;
        }
        if (!soundFolder.empty()) {
            run.sound.file = ExtractSound(blob, soundFolder, run.number);
            extracted.push_back(run.sound.file);
            if (check == SoundCheck::Whole) {
                SettleSound(run, {});
            } else {
                run.sound.checked = false;
            }
        }
    }
    return runs;
}

// Save and SaveTables: `runs` written as `sound` says.
std::string Write(const fs::path& file, std::span<const Run> runs, const VariedQuantity& quantity,
                  SoundIn sound, const FileStamp* unchangedSince) {
    const auto failed = [&](const std::string& reason) {
        return "Cannot save " + Quoted(file) + ": " + reason;
    };
    if (unchangedSince != nullptr && StampOf(file) && ChangedSince(file, *unchangedSince)) {
        return failed(
            "it was changed since it was opened or saved here (another window or program saved "
            "it); saving now would drop what that save wrote");
    }
    const std::string error = ReplaceFile(file, 0666, [&](const fs::path& temp) -> std::string {
        try {
            // A document of nothing is a file of 0 bytes.
            if (!runs.empty() || !quantity.Empty()) {
                WriteRuns(temp, runs, quantity, sound);
            }
        } catch (const DocumentFailure& failure) {
            return failure.reason;
        } catch (const std::exception& exception) {
            return exception.what();
        }
        return {};
    });
    return error.empty() ? error : failed(error);
}

}  // namespace

std::string Save(const fs::path& file, std::span<const Run> runs, const FileStamp* unchangedSince,
                 const VariedQuantity& quantity) {
    return Write(file, runs, quantity, SoundIn::Document, unchangedSince);
}

std::string SaveTables(const fs::path& file, std::span<const Run> runs) {
    return Write(file, runs, {}, SoundIn::OwnFile, nullptr);
}

std::string WriterElsewhere(const fs::path& file) {
    for (const char* beside : {"-journal", "-wal"}) {
        std::error_code error;
        if (fs::exists(fs::path(file.string() + beside), error)) {
            return "a program is writing it (its file " +
                   Quoted(fs::path(file.string() + beside).filename()) + " is beside it)";
        }
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // SQLite marks a write in progress with a lock on these two bytes of the file (its pending
    // and reserved bytes); a lock held by this process does not show.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 2;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held ? "another program is writing it (it holds the file's write lock)" : std::string();
}

std::string CheckRunSound(const Run& run, EncodingControl* control) {
    return CheckFlacFile(run.sound.file, run.settings.sampleRate, run.sound.frames,
                         SoundChannels(run), control);
}

void SettleSound(Run& run, const std::string& problem) {
    if (!problem.empty()) {
        run.soundDamage = problem;
        run.sound.file.clear();
        run.sound.encoded = {};
        run.sound.checked = true;
        return;
    }
    run.sound.checked = true;
    // The file is what the document held, checked to the end: the next save copies it.
    std::error_code unknown;
    run.sound.encoded = run.EncodingWanted();
    run.sound.encoded.file = run.sound.file;
    run.sound.encoded.frames = run.sound.frames;
    run.sound.encoded.bytes = static_cast<std::int64_t>(fs::file_size(run.sound.file, unknown));
}

Opened Open(const fs::path& file, const fs::path& soundFolder, SoundCheck check) {
    Opened opened;
    const auto failed = [&](const std::string& reason) {
        opened.runs.clear();
        opened.quantity = {};
        opened.error = "Cannot open " + Quoted(file) + ": " + reason;
        return opened;
    };

    // Taken before the reading: a save that replaces the file meanwhile shows as a change.
    if (const auto stamp = StampOf(file)) {
        opened.stamp = *stamp;
    }
    std::string reason;
    switch (Examine(file, reason)) {
        case FileKind::Unreadable:
            return failed(reason);
        case FileKind::Folder:
            return failed("it is a folder");
        case FileKind::EmptyDocument:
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
        SqliteDatabase db(ReadOnlyUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                          "it is damaged or cannot be read");
        db.GuardAsOutsideInput(ReadingBudget(file), MaxValueBytes);
        opened.runs = ReadRuns(db, soundFolder, check, extracted, opened.quantity);
    } catch (const DocumentFailure& failure) {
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

}  // namespace sonotime::DocumentFile
