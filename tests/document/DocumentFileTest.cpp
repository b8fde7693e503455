/*
 * Checks the round trip of a document: runs built by MakeRun are changed in some fields, saved,
 * opened and compared with the runs they came from. Some tests save the opened runs once more, to
 * show that a second trip loses nothing. Older formats are made from a present document by
 * MakeOlderFormat, and values out of range are put in by SQL. The rest covers what lies around the
 * format: empty files, telling files apart by content, a writer in another process and the tables
 * as a user reads them. Opening without a sound folder writes no sound, so tests that compare
 * samples have to name one.
 */
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "DocumentSchema.h"

namespace sonotime::testing {
namespace {

using DocumentFileTest = DocumentTest;

TEST_F(DocumentFileTest, SavedRunsOpenAgainAsTheyWere) {
    std::vector<sonotime::Run> runs;
    // MakeRun takes the run's number, its seconds of sound and its passages, then the channels and
    // the sample rate, which is 44100 Hz if none is given.
    runs.push_back(MakeRun(1, 2.0, 5));
    runs.push_back(MakeRun(2, 1.5, 0, 2, 48000));  // right channel of a stereo file
    runs.push_back(MakeRun(7, 0.0, 1));            // numbers stay after a deletion
    // A setting left at the value a new run has would match even if it were never saved, so
    // several are changed here.
    runs[0].settings.processingMode = ProcessingMode::FourierAmplitude;
    runs[0].settings.decimation = 40;
    runs[0].settings.averages = 3;
    runs[0].settings.invert = true;
    runs[1].settings.processingMode = ProcessingMode::FmDemodulation;
    runs[1].settings.triggered = true;
    runs[1].soundComplete = false;  // the keeping ended before the run did
    // The run went on for a second after its sound ended: 1.5 s at 48000 Hz keep 72000 frames, and
    // the run's length becomes 120000.
    runs[1].lengthFrames += 48000;
    // Each gap is the frame of the kept sound where it lies and the number of frames lost there.
    // The lost ones count in the run's length but not in its sound: 88200 kept and 8800 + 441 lost
    // make 97441.
    runs[0].sound.gaps = {{4400, 8800}, {13200, 441}};  // sound lost on the way in
    runs[0].lengthFrames += 8800 + 441;
    const auto document = folder / "lesson.sonotime";

    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    const auto opened = DocumentFile::Open(document, folder / "sounds");

    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(runs[i].number));
        const sonotime::Run& saved = runs[i];
        const sonotime::Run& read = opened.runs[i];
        EXPECT_EQ(read.number, saved.number);
        EXPECT_EQ(read.settings, saved.settings);
        EXPECT_EQ(read.startTime, saved.startTime);
        EXPECT_EQ(read.lengthFrames, saved.lengthFrames);
        EXPECT_EQ(read.soundComplete, saved.soundComplete);
        EXPECT_EQ(read.sound.gaps, saved.sound.gaps);
        ExpectSameTables(read.tables, saved.tables);
        // A run with one gate keeps just the channel its gate uses, here the right one of the
        // stereo file. What comes back has that channel alone, so it is read below without naming
        // a channel.
        const auto kept =
            ReadChannel(saved.sound.file, saved.settings.channel == InputChannel::Right ? 1 : 0);
        EXPECT_EQ(read.sound.frames, static_cast<std::int64_t>(kept.size()));
        if (kept.empty()) {
            EXPECT_TRUE(read.sound.file.empty());  // a run that kept no sound has no file
            continue;
        }
        EXPECT_EQ(read.sound.file.parent_path(), folder / "sounds");
        EXPECT_EQ(read.sound.file.extension(), ".flac");
        EXPECT_EQ(ReadChannel(read.sound.file), kept);
    }
    EXPECT_EQ(Strays({"lesson.sonotime"}), std::vector<std::string>{});
}

// A run with two gates keeps both gates' settings and tables and both channels' sound.
TEST_F(DocumentFileTest, ATwoGateRunKeepsBothGates) {
    std::vector<sonotime::Run> runs{MakeRun(1, 1.0, 3, 2), MakeRun(2, 0.5, 2, 2)};
    sonotime::Run& twoGates = runs[0];
    twoGates.settings.twoGates = true;
    twoGates.settings.gateDistance = 0.8;
    twoGates.settings.thresholdB = 0.2;
    twoGates.settings.hysteresisB = 0.03;
    // Four passages against the three of gate A, so tables swapped or taken twice cannot pass.
    // They come from another run, hence their pendulum mode is then set to the one in this run's
    // settings.
    twoGates.tablesB = MakeRun(9, 0.0, 4).tables;
    twoGates.tablesB.pendulumMode = twoGates.settings.pendulum;
    runs[1].tablesB = twoGates.tablesB;  // one gate: there is no gate B to keep
    const auto document = folder / "gates.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    const auto opened = DocumentFile::Open(document, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), std::size_t{2});
    const sonotime::Run& read = opened.runs[0];
    EXPECT_EQ(read.settings, twoGates.settings);
    ExpectSameTables(read.tables, twoGates.tables);
    ExpectSameTables(read.tablesB, twoGates.tablesB);
    EXPECT_EQ(ReadChannel(read.sound.file, 0), ReadChannel(twoGates.sound.file, 0));
    EXPECT_EQ(ReadChannel(read.sound.file, 1), ReadChannel(twoGates.sound.file, 1));
    // Run 2 was handed tables for a gate B, but its settings have one gate, and those decide what
    // is saved.
    EXPECT_TRUE(opened.runs[1].tablesB.entryTimes.empty());
    EXPECT_EQ(ReadChannel(opened.runs[1].sound.file), ReadChannel(runs[1].sound.file, 1));

    // Opened and saved again, it stays whole.
    const auto again = folder / "again.sonotime";
    ASSERT_EQ(DocumentFile::Save(again, opened.runs), "");
    // This sound was saved from the two-channel file that Open made, where the first save started
    // from the file of MakeRun.
    const auto reread = DocumentFile::Open(again, folder / "sounds");
    ASSERT_EQ(reread.error, "");
    ExpectSameTables(reread.runs[0].tablesB, twoGates.tablesB);
    EXPECT_EQ(ReadChannel(reread.runs[0].sound.file, 1), ReadChannel(twoGates.sound.file, 1));
}

// A document of a format that knew one gate only opens with its runs as one-gate runs.
TEST_F(DocumentFileTest, AnOlderDocumentOpensWithOneGate) {
    const auto document = folder / "old.sonotime";
    const std::vector<sonotime::Run> runs{MakeRun(1, 1.0, 3)};
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    // Turns the file just saved into one of format 2 in place, so the runs to compare with are
    // still at hand.
    MakeOlderFormat(document, 2);
    const auto opened = DocumentFile::Open(document, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), std::size_t{1});
    // This asks for more than twoGates being off: the settings of gate B, which the file does not
    // hold, have to come out as MakeRun left them.
    EXPECT_EQ(opened.runs[0].settings, runs[0].settings);
    EXPECT_FALSE(opened.runs[0].settings.twoGates);
    ExpectSameTables(opened.runs[0].tables, runs[0].tables);
}

// Each run keeps its experiment, every parameter with its uncertainty and the passages its
// results leave out.
TEST_F(DocumentFileTest, ARunKeepsItsExperiment) {
    std::vector<sonotime::Run> runs{MakeRun(1, 1.0, 6), MakeRun(2, 1.0, 3), MakeRun(3, 0.5, 2)};
    ExperimentSetup& pendulum = runs[0].experiment;
    pendulum.experiment = Experiment::Pendulum;
    pendulum.pendulumLength = {0.85, 0.002};
    pendulum.amplitude = Measured{7.5, 0.5};
    pendulum.flagLength.uncertainty = 0.0001;
    // The numbers are out of order here, and the check at the end expects "1,4": the text is made
    // from a set of passages and not kept as it was typed. The run has six passages, so both
    // numbers exist.
    runs[0].leftOut = *LeftOutPassages::Read("4,1");
    ExperimentSetup& pulley = runs[1].experiment;
    pulley.experiment = Experiment::Pulley;
    pulley.spokes = 10;
    pulley.pulleyRadius = {0.03, 0.0005};
    pulley.stripeSpacing = {0.01, 0.0001};  // kept though the pulley does not use it
    runs[2].experiment.experiment = Experiment::PicketFence;
    runs[2].experiment.gateDistance.uncertainty = 0.001;
    const auto document = folder / "experiments.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    const auto opened = DocumentFile::Open(document);
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(opened.runs[i].settings, runs[i].settings) << i;
        EXPECT_EQ(opened.runs[i].leftOut, runs[i].leftOut) << i;
    }
    EXPECT_EQ(opened.runs[0].leftOut.Text(), "1,4");
}

// A document from before experiments opens with each run as Gate, Pendulum (its pendulum mode)
// or Two gates, with no parameters and no passage left out.
TEST_F(DocumentFileTest, AnOlderDocumentOpensWithTheExperimentOfItsSettings) {
    std::vector<sonotime::Run> runs{MakeRun(1, 1.0, 3), MakeRun(2, 1.0, 3)};  // run 2: pendulum
    // A pulley, its spokes and a passage left out are things format 3 cannot hold, so the opened
    // run must show none of them.
    runs[0].experiment.experiment = Experiment::Pulley;
    runs[0].experiment.spokes = 4;
    runs[0].leftOut.Set(1, true);
    const auto document = folder / "old.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    MakeOlderFormat(document, 3);
    const auto opened = DocumentFile::Open(document);
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.runs[0].experiment, ExperimentSetup{});
    EXPECT_TRUE(opened.runs[0].leftOut.Empty());
    ExperimentSetup pendulum;
    pendulum.experiment = Experiment::Pendulum;
    // The old format does hold the pendulum setting of run 2, and the experiment is derived from
    // it.
    EXPECT_EQ(opened.runs[1].experiment, pendulum);
}

TEST_F(DocumentFileTest, AnExperimentOutOfRangeIsRefusedByName) {
    // The statements need no WHERE, as the document holds one run. SQLite accepts the new values,
    // so it is Open that has to refuse them, naming the run and the value.
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"UPDATE run SET experiment = 'sledge'", "run 1: its experiment \"sledge\" is unknown"},
        {"UPDATE run SET spokes = 1000", "run 1: its number of spokes 1000 is out of range"},
        {"UPDATE run SET pendulum_length = -2", "run 1: its pendulum length -2 is out of range"},
        {"UPDATE run SET left_out = '3,x'",
         "run 1: its passages left out \"3,x\" are not a list of numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto document = folder / "damaged.sonotime";
        // Saved anew in each round over the damaged file, so the damages do not add up and each
        // message has one cause.
        ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 2)}), "");
        Sql(document, c.sql);
        const auto opened = DocumentFile::Open(document);
        EXPECT_NE(opened.error.find(c.message), std::string::npos) << opened.error;
        EXPECT_TRUE(opened.runs.empty());
    }
}

// The document keeps its varied quantity and each run its value of it (an uncertainty or none,
// or no value at all), whether the graph leaves it out and its recording's name.
TEST_F(DocumentFileTest, TheVariedQuantityAndEachRunsValueOpenAgain) {
    std::vector<sonotime::Run> runs{MakeRun(1, 0.5, 2), MakeRun(2, 0.5, 2), MakeRun(3, 0.5, 2)};
    runs[0].variedValue = Measured{0.4, 0.001};
    runs[0].recordingName = "pendulum 40 cm.wav";
    // A tiny negative value must come back exactly, sign included. Its uncertainty of 0 still goes
    // with a value, unlike run 3, which has no varied value at all.
    runs[1].variedValue = Measured{-1e-7, 0.0};
    runs[1].leftOutOfGraph = true;
    const VariedQuantity quantity{"L", "m"};
    const auto document = folder / "series.sonotime";
    const auto second = folder / "again.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, runs, nullptr, quantity), "");
    auto opened = DocumentFile::Open(document, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    // Saved before the loop, while `opened` still has its sound files: the loop opens without a
    // sound folder, and runs opened that way have none.
    ASSERT_EQ(DocumentFile::Save(second, opened.runs, nullptr, opened.quantity), "");
    for (const auto& path : {document, second}) {
        SCOPED_TRACE(path.filename().string());
        opened = DocumentFile::Open(path);
        ASSERT_EQ(opened.error, "");
        EXPECT_EQ(opened.quantity, quantity);
        ASSERT_EQ(opened.runs.size(), runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(opened.runs[i].variedValue, runs[i].variedValue) << i;
            EXPECT_EQ(opened.runs[i].leftOutOfGraph, runs[i].leftOutOfGraph) << i;
            EXPECT_EQ(opened.runs[i].recordingName, runs[i].recordingName) << i;
        }
    }
    // A quantity chosen before any run is kept too: the file is no longer empty.
    ASSERT_EQ(DocumentFile::Save(document, {}, nullptr, quantity), "");
    opened = DocumentFile::Open(document);
    EXPECT_EQ(opened.error, "");
    EXPECT_EQ(opened.quantity, quantity);
    EXPECT_TRUE(opened.runs.empty());
}

// Every format before the varied quantity opens without one, and its runs without values.
TEST_F(DocumentFileTest, AnOlderDocumentOpensWithoutValues) {
    // Goes from 1 to the last format without the quantity; the bound is the first one that has it
    // and is left out.
    for (int format = 1; format < FormatWithVariedQuantity; ++format) {
        SCOPED_TRACE(format);
        std::vector<sonotime::Run> runs{MakeRun(1, 0.5, 2)};
        // All three fields are filled before the save, so empty ones after opening come from the
        // format and not from the run.
        runs[0].variedValue = Measured{0.4, 0.001};
        runs[0].leftOutOfGraph = true;
        runs[0].recordingName = "take.wav";
        const auto document = folder / "old.sonotime";
        ASSERT_EQ(DocumentFile::Save(document, runs, nullptr, {"L", "m"}), "");
        MakeOlderFormat(document, format);
        const auto opened = DocumentFile::Open(document);
        ASSERT_EQ(opened.error, "");
        EXPECT_TRUE(opened.quantity.Empty());
        ASSERT_EQ(opened.runs.size(), 1u);
        EXPECT_FALSE(opened.runs[0].variedValue);
        EXPECT_FALSE(opened.runs[0].leftOutOfGraph);
        EXPECT_EQ(opened.runs[0].recordingName, "");
    }
}

TEST_F(DocumentFileTest, AVariedQuantityOutOfRangeIsRefusedByName) {
    // 'long' is text where a number belongs, and 1e300 is a number but too large. A recording's
    // name may hold neither a path nor char(10), which is a line break. printf('%.50c', 'x') gives
    // 50 letters where 40 bytes are allowed. X'4C' is a blob, refused although its one byte is a
    // letter, because a name has to be text.
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"UPDATE run SET varied_value = 'long'", "run 1: its varied value is not a number"},
        {"UPDATE run SET varied_value = 1e300", "run 1: its varied value is out of range"},
        {"UPDATE run SET varied_value_uncertainty = -0.5",
         "run 1: its varied value's uncertainty -0.5 is out of range"},
        {"UPDATE run SET left_out_of_graph = 2",
         "run 1: its leaving out of the graph 2 is out of range"},
        {"UPDATE run SET recording = '../lesson.sonotime'",
         "run 1: its recording's name is not a file's name"},
        {"UPDATE run SET recording = 'a' || char(10) || 'b'",
         "run 1: its recording's name is not a file's name"},
        {"UPDATE varied_quantity SET unit = ''",
         "its varied quantity is damaged (the quantity needs a unit"},
        {"UPDATE varied_quantity SET name = printf('%.50c', 'x')",
         "its varied quantity is damaged (the quantity's name is longer than 40 bytes)"},
        {"UPDATE varied_quantity SET name = X'4C'", "its varied quantity is not a name and a unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto document = folder / "damaged.sonotime";
        std::vector<sonotime::Run> runs{MakeRun(1, 0.5, 2)};
        // The run needs a value of its own here, since the statement that breaks the uncertainty
        // changes nothing else.
        runs[0].variedValue = Measured{0.4, 0.001};
        ASSERT_EQ(DocumentFile::Save(document, runs, nullptr, {"L", "m"}), "");
        Sql(document, c.sql);
        const auto opened = DocumentFile::Open(document);
        EXPECT_NE(opened.error.find(c.message), std::string::npos) << opened.error;
        EXPECT_TRUE(opened.runs.empty());
        // A refused document hands over neither runs nor quantity, even when only one of the two
        // is bad.
        EXPECT_TRUE(opened.quantity.Empty());
    }
    // What a save is handed is checked as well: a value that is not finite never reaches a file.
    std::vector<sonotime::Run> runs{MakeRun(1, 0.5, 2)};
    // NaN is neither below nor above any bound, so a plain comparison with a range can miss it;
    // the message shows that it is looked for by itself.
    runs[0].variedValue = Measured{std::nan(""), 0.0};
    const auto document = folder / "nan.sonotime";
    EXPECT_NE(DocumentFile::Save(document, runs)
                  .find("run 1: its varied value: the value is not "
                        "a finite number"),
              std::string::npos);
    EXPECT_NE(DocumentFile::Save(document, {}, nullptr, {"L", ""}).find("needs a unit"),
              std::string::npos);
    // No earlier save used this name, so a file here could only come from one of the two refused
    // saves.
    EXPECT_FALSE(fs::exists(document));
}

// A program in the middle of writing a document holds SQLite's write lock on it; a document
// only read, or left alone, is free to be replaced.
TEST_F(DocumentFileTest, ADocumentAnotherProgramWritesIsSaidToBeWritten) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 2)}), "");
    EXPECT_EQ(DocumentFile::WriterElsewhere(document), "");
    // `ready` carries one byte from the child once it has tried for the lock. `done` carries none:
    // its closing tells the child to end. So the parent looks at the document while the lock is
    // held, without relying on a set time.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    // The lock has to be held by another process: the POSIX file locks SQLite uses on Unix belong
    // to a process and do not stand in the way of their owner.
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        // A writer as sqlite3 is one between BEGIN IMMEDIATE and COMMIT.
        sqlite3* db = nullptr;
        // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would put it off until the
        // first write, and there is none here.
        const bool locked =
            sqlite3_open(document.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const char signal = locked ? '1' : '0';
        [[maybe_unused]] const auto written = ::write(ready[1], &signal, 1);
        char ignored;
        // Blocks until the parent closes its end, then returns 0. This needs the child's own copy
        // of done[1] closed above, for a pipe ends only when its last writer is gone. The exit
        // that follows gives up the lock without a COMMIT.
        [[maybe_unused]] const auto read = ::read(done[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char signal = '0';
    // If the child dies early this returns 0 instead of waiting for ever, because the parent has
    // closed its own copy of ready[1].
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    EXPECT_EQ(signal, '1');
    EXPECT_NE(DocumentFile::WriterElsewhere(document).find("write lock"), std::string::npos);
    ::close(done[1]);
    // The child must be waited for before the last check: until it has ended, it may still hold
    // the lock.
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(ready[0]);
    EXPECT_EQ(DocumentFile::WriterElsewhere(document), "");
}

TEST_F(DocumentFileTest, OpenedRunsSaveAgainUnchanged) {
    const auto first = folder / "first.sonotime";
    const auto second = folder / "second.sonotime";
    const std::vector<sonotime::Run> runs{MakeRun(1, 1.0, 3)};
    ASSERT_EQ(DocumentFile::Save(first, runs), "");
    // The runs now point to the files Open put into the sound folder, so the second save works
    // from those and not from the ones MakeRun made.
    const auto opened = DocumentFile::Open(first, folder / "sounds");
    ASSERT_EQ(opened.error, "");

    ASSERT_EQ(DocumentFile::Save(second, opened.runs), "");

    const auto again = DocumentFile::Open(second, folder / "sounds");
    ASSERT_EQ(again.error, "");
    ASSERT_EQ(again.runs.size(), 1u);
    ExpectSameTables(again.runs[0].tables, runs[0].tables);
    EXPECT_EQ(again.runs[0].sound.frames, 44100);
    // Compared with the sound of the very first run, two saves back, so a sample changed on either
    // trip would show.
    EXPECT_EQ(ReadChannel(again.runs[0].sound.file), ReadChannel(runs[0].sound.file));
}

// A document of the first format has no gap table: it opens with runs without gaps, and saved
// again it has the present format.
TEST_F(DocumentFileTest, ADocumentOfTheFirstFormatOpens) {
    const auto document = folder / "old.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 1.0, 3)}), "");
    MakeOlderFormat(document, 1);

    const auto opened = DocumentFile::Open(document, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 1u);
    EXPECT_TRUE(opened.runs[0].sound.gaps.empty());
    // Relies on MakeRun giving the same tables for the same arguments: a second call serves as the
    // expected run.
    ExpectSameTables(opened.runs[0].tables, MakeRun(1, 1.0, 3).tables);

    // The runs' sounds lie in the sound folder by now, so the save can replace the very document
    // they came from.
    ASSERT_EQ(DocumentFile::Save(document, opened.runs), "");
    ASSERT_EQ(DocumentFile::Open(document).error, "");
}

TEST_F(DocumentFileTest, WithoutASoundFolderRunsAreCheckedButNoSoundIsWritten) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 1.0, 2)}), "");

    const auto opened = DocumentFile::Open(document);

    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 1u);
    EXPECT_TRUE(opened.runs[0].sound.file.empty());
    // The length still comes from the document. 44100 frames without a file mean a sound that was
    // not written out, while a run that kept no sound has 0 frames.
    EXPECT_EQ(opened.runs[0].sound.frames, 44100);
    EXPECT_TRUE(fs::is_empty(folder / "sounds"));
}

TEST_F(DocumentFileTest, ADocumentWithoutRunsIsAnEmptyFileAndBack) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 1)}), "");

    // The document had a run before, so an empty file shows that the old content is gone and not
    // just that nothing was written.
    ASSERT_EQ(DocumentFile::Save(document, {}), "");

    EXPECT_EQ(fs::file_size(document), 0u);
    // Zero bytes hold no mark of a document, so opening has to treat them as a case of its own: no
    // error and no runs.
    const auto opened = DocumentFile::Open(document, folder / "sounds");
    EXPECT_EQ(opened.error, "");
    EXPECT_TRUE(opened.runs.empty());
    EXPECT_EQ(Strays({"lesson.sonotime"}), std::vector<std::string>{});
}

TEST_F(DocumentFileTest, SavingReplacesTheOldDocument) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 1)}), "");

    // Number and passages both differ from the first save, so a document that kept the old run or
    // held both would fail below.
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(2, 0.5, 4)}), "");

    const auto opened = DocumentFile::Open(document);
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 1u);
    EXPECT_EQ(opened.runs[0].number, 2);
    EXPECT_EQ(opened.runs[0].tables.entryTimes.size(), 4u);
}

// The kept samples are those an analysis of the recording reads, whatever its
// sample format.
TEST_F(DocumentFileTest, AFloatRecordingIsKeptAtItsLevel) {
    const auto document = folder / "lesson.sonotime";
    sonotime::Run run = MakeRun(1, 0.1, 0);
    const fs::path floats = folder / "floats.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(floats.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // Full scale is 1.0, which maps to 32768: 0.5 gives 16384 and -0.25 gives -8192. 1.5 would
    // give 49152, beyond 16 bits, and is held at 32767 instead of wrapping round to a negative
    // value.
    const std::vector<float> samples{0.5f, -0.25f, 1.5f};
    sf_writef_float(file, samples.data(), 3);
    // Closing comes before the save, as the file's header and data are sure to be complete only
    // then.
    sf_close(file);
    run.sound = {floats, 0, {}, {}};
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{run}), "");

    const auto opened = DocumentFile::Open(document, folder / "sounds");

    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(ReadChannel(opened.runs[0].sound.file),
              (std::vector<std::int16_t>{16384, -8192, 32767}));
}

TEST_F(DocumentFileTest, FilesAreToldApartByTheirContent) {
    const auto document = folder / "lesson.wav";  // names do not count
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 1)}), "");
    // A FLAC recording with a document's extension, the reverse of the document named .wav above,
    // so going by the name would get both wrong.
    const auto recording =
        WriteSound("take.sonotime", Samples(100, 1), 1, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteBytes(folder / "empty.wav", "");
    WriteBytes(folder / "notes.txt", "Run 1");
    using DocumentFile::FileKind;

    EXPECT_EQ(DocumentFile::Classify(document), FileKind::Document);
    EXPECT_EQ(DocumentFile::Classify(recording), FileKind::Recording);
    // An empty file counts as a document even when named .wav, because a document without runs is
    // saved as 0 bytes.
    EXPECT_EQ(DocumentFile::Classify(folder / "empty.wav"), FileKind::EmptyDocument);
    EXPECT_EQ(DocumentFile::Classify(folder / "notes.txt"), FileKind::Other);
    EXPECT_EQ(DocumentFile::Classify(folder / "sounds"), FileKind::Folder);
    EXPECT_EQ(DocumentFile::Classify(folder / "none"), FileKind::Unreadable);
}

// What a user reads with sqlite3 or Python: the documented tables and columns.
TEST_F(DocumentFileTest, TheTablesReadAsDocumented) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 1.0, 3)}), "");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string text;
    // sqlite3_exec calls this for each row of each statement in turn, so all the results gather in
    // one text. It takes a plain function pointer, which a lambda can become only without
    // captures; hence the string comes in through `into`.
    const auto collect = [](void* into, int columns, char** values, char**) {
        auto& out = *static_cast<std::string*>(into);
        for (int i = 0; i < columns; ++i) {
            // A NULL column arrives as a null pointer, from which no string may be made, so the
            // word is written instead. Two columns 1 and NULL become "1|NULL" and a line break.
            out += (values[i] != nullptr ? values[i] : "NULL") +
                   std::string(i + 1 < columns ? "|" : "\n");
        }
        // Any other value would make sqlite3_exec stop and return SQLITE_ABORT.
        return 0;
    };
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version; PRAGMA application_id;"
                           "SELECT number, sample_rate, length_frames, sound_frames, "
                           "processing_mode, channel, exit_count, gates, experiment, left_out "
                           "FROM run;"
                           "SELECT number, interval IS NULL, exit_time IS NULL FROM passage;"
                           "SELECT run, substr(flac, 1, 4) FROM sound;",
                           collect, &text, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The text starts with two numbers from the database header, the format version and the
    // application id, by which other programs can tell a document from another SQLite file. Users'
    // scripts may rely on these and on the column names, so a change that needs new text here can
    // break them.
    EXPECT_EQ(text,
              "6\n1399811695\n"
              "1|44100|44100|44100|raw|left|2|1|gate|\n"
              "1|1|0\n2|0|1\n3|0|1\n"
              "1|fLaC\n");
}

}  // namespace
}  // namespace sonotime::testing
