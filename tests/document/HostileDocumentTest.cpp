// Documents made to attack the reader: each is refused in one line that names the file, the run
// where there is one and the reason, quickly, without touching the file or leaving files beside
// it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "DocumentFixture.h"

namespace sonotime::testing {
namespace {

// Tests opening documents that were altered after saving, using the files and helpers of
// DocumentTest. A test takes a valid two-run document from Saved, changes it through Sql and opens
// it again. Documents expected to be refused go through OpenInChild, which brings back only the
// error text; documents expected to open are read in the test's own process, because their runs
// are inspected afterwards.
class HostileDocumentTest : public DocumentTest {
  protected:
    // Saves runs 1 and 2, one second each, and returns the path even if saving failed, which is
    // then reported as a test failure. Run 1 has three passages, entering at about 0.3333, 0.4333
    // and 0.5333 s, the first leaving at 0.37 s. The SQL in the cases below relies on these run
    // numbers, passage numbers and times.
    fs::path Saved(const std::string& name) {
        const fs::path document = folder / name;
        EXPECT_EQ(DocumentFile::Save(
                      document, std::vector<sonotime::Run>{MakeRun(1, 1.0, 3), MakeRun(2, 1.0, 2)}),
                  "");
        return document;
    }

    // Opens in a child, so that a reader that hangs or eats the memory fails the test instead of
    // the suite; returns the error the open gave.
    static std::string OpenInChild(const fs::path& document, const fs::path& sounds) {
        // Only the text crosses the pipe from the child, but files the open creates are on the
        // shared disk, so the caller can still look for them afterwards. After 20 seconds the
        // alarm ends the child, and InChild then records a failure.
        return InChild([&] { return DocumentFile::Open(document, sounds).error; }, 20);
    }
};

// Takes the cases one after another: build the document, note its bytes, open it in a child, then
// compare the time, the exact message, the sounds folder, the bytes and the side files. The checks
// are EXPECTs, so a failing case does not stop the later ones, and SCOPED_TRACE puts the case's
// name in each failure.
TEST_F(HostileDocumentTest, EveryKindIsRefusedInOneLineAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        // The returned path is the one opened. It need not be the path passed in: the device case
        // ignores its argument and returns /dev/zero.
        std::function<fs::path(const fs::path&)> make;  // gets the path, returns it
        // The text expected after the prefix 'Cannot open "<path>": ', compared in full.
        std::string reason;
    };
    // Gives a case a fresh valid document at its own path. copy_file throws if the target already
    // exists, so the paths must differ from case to case. The model is removed so that only the
    // copy remains.
    const auto saved = [this](const fs::path& document) {
        fs::copy_file(Saved("model.sonotime"), document);
        fs::remove(folder / "model.sonotime");
        return document;
    };
    const auto withSql = [&](const std::string& sql) {
        // The SQL is captured by value because the returned function runs in the loop below, long
        // after the argument of withSql is gone. The helper saved is captured by reference, as it
        // lives until the test ends.
        return [&, sql](const fs::path& document) {
            saved(document);
            Sql(document, sql);
            return document;
        };
    };
    // Select list for views that stand in for the run table. Its order and spacing matter, since
    // two cases cut it up by text: one drops everything through the first comma and space to
    // supply its own number, the other keeps the part from ", 'left'" on, after replacing the
    // processing mode.
    const std::string runColumns =
        "1 AS number, 0 AS start_time_ms, 44100 AS sample_rate, 44100 AS length_frames, "
        "0 AS sound_frames, 1 AS sound_complete, 'raw' AS processing_mode, 'left' AS channel, "
        "44 AS decimation, 1 AS averages, 0.1 AS threshold, 0.01 AS hysteresis, "
        "0.022 AS flag_length, 0 AS invert, 0 AS pendulum, 0 AS triggered, 0 AS exit_count, "
        "1 AS gates, 0.5 AS gate_distance, 0.1 AS threshold_b, 0.01 AS hysteresis_b, "
        "0 AS exit_count_b";
    // A NOT NULL column made to hold NULL, as a schema edited behind SQLite's back allows.
    const auto nullIn = [&](const std::string& column) {
        // Three steps: drop NOT NULL from the stored schema text, set the value to NULL in run 2,
        // then put NOT NULL back so that the declaration reads as before. RESET makes SQLite
        // reload the schema; without it the UPDATE would still be held to the old constraint. This
        // works only for a column declared REAL NOT NULL and followed by a comma.
        return withSql(
            "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
            "replace(sql, '" +
            column + " REAL NOT NULL', '" + column +
            " REAL') WHERE name = 'run'; PRAGMA writable_schema = RESET; "
            "UPDATE run SET " +
            column +
            " = NULL WHERE number = 2; PRAGMA writable_schema = ON; UPDATE "
            "sqlite_schema SET sql = replace(sql, '" +
            column + " REAL,', '" + column +
            " REAL NOT NULL,') WHERE name = 'run'; PRAGMA writable_schema = RESET;");
    };
    // The large integers are picked so that narrowing them would hide the damage. 4294967297 is
    // 2^32 + 1 and becomes 1 in 32 bits, a valid number of averages and also the number of the
    // other run; 4294967296 + 44100 becomes 44100. The two gaps of 9223372036854775000 frames each
    // fit in 64 bits, but their sum does not and would wrap to -1616. The messages must therefore
    // show the full value or report the gaps as too long.
    const std::vector<Case> cases{
        {"a view named run",
         withSql("DROP TABLE run; CREATE VIEW run AS SELECT " + runColumns + ";"),
         "it is not a Sonotime document (it has the view \"run\")"},
        {"a recursive view named run",
         withSql("DROP TABLE run; CREATE VIEW run AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                 "SELECT i + 1 FROM n) SELECT i AS number, " +
                 runColumns.substr(runColumns.find(',') + 2) + " FROM n;"),
         "it is not a Sonotime document (it has the view \"run\")"},
        {"a view of a gigabyte of zeros",
         withSql("DROP TABLE run; CREATE VIEW run AS SELECT " +
                 std::string("1 AS number, 0 AS start_time_ms, 44100 AS sample_rate, ") +
                 "44100 AS length_frames, 0 AS sound_frames, 1 AS sound_complete, "
                 "zeroblob(1000000000) AS processing_mode" +
                 runColumns.substr(runColumns.find(", 'left'")) + ";"),
         "it is not a Sonotime document (it has the view \"run\")"},
        {"a trigger",
         withSql("CREATE TRIGGER stamp AFTER INSERT ON passage BEGIN DELETE FROM sound; END;"),
         "it is not a Sonotime document (it has the trigger \"stamp\")"},
        {"an extra index", withSql("CREATE INDEX fast ON passage (entry_time);"),
         "it is not a Sonotime document (it has the index \"fast\")"},
        {"an extra column", withSql("ALTER TABLE run ADD COLUMN note TEXT;"),
         "it is not a Sonotime document (its table \"run\" has other columns)"},
        {"a column of another type",
         withSql("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                 "'flac BLOB', 'flac TEXT') WHERE name = 'sound'; PRAGMA writable_schema = RESET;"),
         "it is not a Sonotime document (its table \"sound\" has other columns)"},
        {"a NULL threshold", nullIn("threshold"), "it is damaged (NULL value in run.threshold)"},
        {"a text threshold", withSql("UPDATE run SET threshold = 'high' WHERE number = 2;"),
         "run 2: its threshold is not a number"},
        {"a threshold out of range", withSql("UPDATE run SET threshold = 1e9 WHERE number = 2;"),
         "run 2: its threshold 1e+09 is out of range (-1 to 20000)"},
        {"averages past 32 bits", withSql("UPDATE run SET averages = 4294967297 WHERE number = 1;"),
         "run 1: its number of averages 4294967297 is out of range (1 to 100)"},
        {"a sample rate of none", withSql("UPDATE run SET sample_rate = 4294967296 + 44100;"),
         "run 1: its sample rate 4295011396 is out of range (1000 to 768000)"},
        {"a negative flag length", withSql("UPDATE run SET flag_length = -0.02 WHERE number = 2;"),
         "run 2: its flag length -0.02 is out of range (0.0001 to 10)"},
        {"a clock correction of a broken card",
         withSql("UPDATE run SET clock_ppm = 60000 WHERE number = 1;"),
         "run 1: its clock correction 60000 is out of range (-50000 to 50000)"},
        {"a clock correction surer than sure",
         withSql("UPDATE run SET clock_ppm_uncertainty = -1 WHERE number = 2;"),
         "run 2: its clock correction's uncertainty -1 is out of range (0 to 50000)"},
        {"a negative hysteresis", withSql("UPDATE run SET hysteresis = -1 WHERE number = 1;"),
         "run 1: its hysteresis -1 is out of range (0 to 10000)"},
        {"a run number past 32 bits, the same as another's",
         withSql("UPDATE run SET number = 4294967297 WHERE number = 2; UPDATE passage SET run = "
                 "4294967297 WHERE run = 2; UPDATE sound SET run = 4294967297 WHERE run = 2;"),
         "run 4294967297: its number 4294967297 is out of range (1 to 2147483647)"},
        {"a huge gap", withSql("INSERT INTO gap VALUES (1, 4410, 1000000000000);"),
         "run 1: the gaps in its sound are longer than the run"},
        {"two gaps near the largest integer",
         withSql("INSERT INTO gap VALUES (1, 10, 9223372036854775000); "
                 "INSERT INTO gap VALUES (1, 20, 9223372036854775000);"),
         "run 1: the gaps in its sound are longer than the run"},
        {"an infinite entry time",
         withSql("UPDATE passage SET entry_time = 1e999 WHERE run = 1 AND number = 2;"),
         "run 1: its passages are damaged (passage 2: its entry time is not a finite number)"},
        {"decreasing entry times",
         withSql("UPDATE passage SET entry_time = 0.01 WHERE run = 1 AND number = 3;"),
         "run 1: its passages are damaged (passage 3 enters before passage 2)"},
        {"an exit before its entry",
         withSql("UPDATE passage SET exit_time = 0.0 WHERE run = 1 AND number = 1;"),
         "run 1: its passages are damaged (passage 1 leaves before it enters)"},
        {"an entry time moved between its neighbours",
         withSql("UPDATE passage SET entry_time = entry_time + 0.03 WHERE run = 1 AND number = 2;"),
         "run 1: its passages are damaged (passage 2: its interval does not fit its entry time)"},
        {"an interval changed",
         withSql("UPDATE passage SET interval = 0.1000001 WHERE run = 1 AND number = 3;"),
         "run 1: its passages are damaged (passage 3: its interval does not fit its entry time)"},
        {"a negative interval",
         withSql("UPDATE passage SET interval = -1.4 WHERE run = 1 AND number = 2;"),
         "run 1: its passages are damaged (passage 2: its interval is negative)"},
        {"a negative speed",
         withSql("UPDATE passage SET speed = -0.5 WHERE run = 1 AND number = 1;"),
         "run 1: its passages are damaged (passage 1: its speed is negative)"},
        {"a text interval",
         withSql("UPDATE passage SET interval = 'soon' WHERE run = 1 AND number = 2;"),
         "run 1: its passages are damaged (passage 2: its interval is not a number)"},
        {"a negative exit count", withSql("UPDATE run SET exit_count = -1 WHERE number = 1;"),
         "run 1: its passages are damaged"},
        {"a negative length", withSql("UPDATE run SET length_frames = -5 WHERE number = 1;"),
         "run 1: its length -5 is out of range"},
        {"a pipe",
         [](const fs::path& document) {
             // A plain open of a pipe for reading waits until something opens it for writing, and
             // nothing here does, so a reader that does not look at the file type first would hang
             // until the child's alarm.
             EXPECT_EQ(::mkfifo(document.c_str(), 0600), 0);
             return document;
         },
         "it is not a file but a pipe or a device"},
        {"a device", [](const fs::path&) { return fs::path("/dev/zero"); },
         "it is not a file but a pipe or a device"},
    };
    int index = 0;
    // The index gives each document a name of its own, hostile1.sonotime, hostile2.sonotime and so
    // on, as the copying helper needs.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const fs::path document =
            each.make(folder / ("hostile" + std::to_string(++index) + ".sonotime"));
        // Bytes gives an empty string for the pipe and the device instead of reading them, which
        // would block or never end.
        const auto before = Bytes(document);
        const auto started = std::chrono::steady_clock::now();
        const std::string error = OpenInChild(document, folder / "sounds");
        // Tighter than the child's 20 seconds: an open that takes, say, 8 seconds ends normally in
        // the child and fails only here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(error, "Cannot open \"" + document.string() + "\": " + each.reason);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(fs::is_empty(folder / "sounds"));
        // Emptied and made again after the check, so that files left by one case are not counted
        // against the next.
        fs::remove_all(folder / "sounds");
        fs::create_directory(folder / "sounds");
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary documents.
        EXPECT_TRUE(Bytes(document) == before);
        // SQLite forms the names of its side files by adding the suffix to the full file name,
        // extension included.
        EXPECT_FALSE(fs::exists(document.string() + "-wal"));
        EXPECT_FALSE(fs::exists(document.string() + "-shm"));
        EXPECT_FALSE(fs::exists(document.string() + "-journal"));
    }
}

// The bound on a value's size while reading holds the texts and numbers, not a long run's sound,
// which is read in place.
TEST_F(HostileDocumentTest, ASoundLongerThanTheBoundOnValuesOpens) {
    // Thirty seconds of one channel at 44100 Hz are 1,323,000 samples, or 2,646,000 bytes at 16
    // bits. The noise in Samples keeps compression from shrinking this far.
    const fs::path document = folder / "long.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 30.0, 2)}), "");
    // Guards the premise of the test: if the document were not over 2 MiB (2,097,152 bytes),
    // opening it would say little about long sounds, so the test stops here.
    ASSERT_GT(fs::file_size(document), 2u << 20);

    const auto opened = DocumentFile::Open(document, folder / "sounds");

    EXPECT_EQ(opened.error, "");
    // An ASSERT, because the lines below index the first run.
    ASSERT_EQ(opened.runs.size(), 1u);
    // Checked apart from the error of the whole open, so a run whose sound is reported damaged
    // fails the test even when the document itself opened.
    EXPECT_EQ(opened.runs[0].soundDamage, "");
    EXPECT_EQ(opened.runs[0].sound.frames, 30 * 44100);
}

// A document someone turned into write-ahead mode opens as it is, and leaves no -wal or -shm
// file beside it, even from a folder that cannot be written.
TEST_F(HostileDocumentTest, AWriteAheadDocumentOpensWithoutFilesBesideIt) {
    const fs::path document = Saved("wal.sonotime");
    // The journal mode is stored in the database file, so it is still in force when the document
    // is opened later.
    Sql(document, "PRAGMA journal_mode = WAL;");
    // Closing the last connection, as Sql does, normally writes the log back and deletes it. This
    // makes sure the document is complete in one file before the open, and that a -wal file found
    // afterwards came from the open.
    ASSERT_FALSE(fs::exists(document.string() + "-wal"));
    // Taken after the switch of mode, since the switch itself changes the file.
    const auto before = Bytes(document);

    const auto opened = DocumentFile::Open(document, folder / "sounds");

    EXPECT_EQ(opened.error, "");
    EXPECT_EQ(opened.runs.size(), 2u);
    // An ordinary SQLite connection to a write-ahead database creates these files even if it only
    // reads. They are looked for while the opened result is still in scope.
    EXPECT_FALSE(fs::exists(document.string() + "-wal"));
    EXPECT_FALSE(fs::exists(document.string() + "-shm"));
    EXPECT_TRUE(Bytes(document) == before);
}

}  // namespace
}  // namespace sonotime::testing
