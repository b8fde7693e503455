// A run's journal beside its sound in the cache: what a crash leaves is the run, with its
// settings, tables and as much sound as reached the disk.
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "RunJournal.h"

namespace sonotime::testing {
namespace {

using RunJournalTest = DocumentTest;

TEST_F(RunJournalTest, AJournalGivesBackTheRunWithTheSoundAsItIsNow) {
    sonotime::Run run = MakeRun(3, 1.0, 4);
    run.sound.gaps = {{100, 50}, {30000, 7}};
    run.lengthFrames += 57;
    run.sound.frames = 44100;
    ASSERT_EQ(RunJournal::Write(run), "");
    EXPECT_TRUE(fs::exists(folder / "run3.wav.sonotime"));
    // The sound went on after the journal was written, then the program died.
    WriteSound("run3.wav", Samples(2 * 44100, 1, 3), 1, 44100);

    const RunJournal::Found found = RunJournal::Read(folder);
    EXPECT_TRUE(found.problems.empty());
    ASSERT_EQ(found.runs.size(), 1u);
    const sonotime::Run& back = found.runs[0];
    EXPECT_EQ(back.number, 3);
    EXPECT_EQ(back.settings, run.settings);
    EXPECT_EQ(back.startTime, run.startTime);
    ExpectSameTables(back.tables, run.tables);
    EXPECT_EQ(back.sound.file, folder / "run3.wav");
    EXPECT_EQ(back.sound.frames, 2 * 44100);
    EXPECT_TRUE(back.sound.gaps == run.sound.gaps);
    EXPECT_EQ(back.lengthFrames, 2 * 44100 + 57);
    EXPECT_TRUE(back.soundComplete);
    EXPECT_EQ(back.soundDamage, "");

    // A run that is saved or deleted takes its journal with it.
    RunJournal::Remove(run.sound.file);
    EXPECT_TRUE(RunJournal::Read(folder).runs.empty());
}

TEST_F(RunJournalTest, ARunWhoseSoundIsGoneComesBackWithItsTablesAndADamagedJournalIsSaid) {
    sonotime::Run kept = MakeRun(1, 0.5, 3);
    kept.sound.frames = 22050;
    ASSERT_EQ(RunJournal::Write(kept), "");
    sonotime::Run lost = MakeRun(2, 0.5, 5);
    lost.sound.frames = 22050;
    lost.sound.gaps = {{10, 5}};
    ASSERT_EQ(RunJournal::Write(lost), "");
    fs::remove(lost.sound.file);
    sonotime::Run damaged = MakeRun(4, 0.5, 2);
    ASSERT_EQ(RunJournal::Write(damaged), "");
    WriteBytes(RunJournal::For(damaged.sound.file), "SQLite format 3" + std::string(200, 'x'));

    const RunJournal::Found found = RunJournal::Read(folder);
    ASSERT_EQ(found.runs.size(), 2u);
    EXPECT_EQ(found.runs[0].number, 1);
    EXPECT_EQ(found.runs[0].sound.frames, 22050);
    EXPECT_EQ(found.runs[1].number, 2);
    ExpectSameTables(found.runs[1].tables, lost.tables);
    EXPECT_TRUE(found.runs[1].sound.file.empty());
    EXPECT_EQ(found.runs[1].sound.frames, 0);
    EXPECT_TRUE(found.runs[1].sound.gaps.empty());
    EXPECT_FALSE(found.runs[1].soundComplete);
    ASSERT_EQ(found.problems.size(), 1u);
    EXPECT_NE(found.problems[0].find("run4.wav.sonotime"), std::string::npos) << found.problems[0];
}

// A run read from a document whose program ended before its sound was checked to the end comes
// back with its sound to be checked again; a run's own recording is as it was kept.
TEST_F(RunJournalTest, ARunReadFromADocumentComesBackWithItsSoundToBeChecked) {
    fs::create_directory(folder / "documents");
    const fs::path document = folder / "documents" / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 3)}), "");
    const DocumentFile::Opened opened =
        DocumentFile::Open(document, folder / "sounds", DocumentFile::SoundCheck::Header);
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(RunJournal::Write(opened.runs.at(0)), "");
    ASSERT_EQ(RunJournal::Write(MakeRun(2, 0.5, 2)), "");

    const RunJournal::Found fromDocument = RunJournal::Read(folder / "sounds");
    ASSERT_EQ(fromDocument.runs.size(), 1u);
    EXPECT_EQ(fromDocument.runs[0].sound.file, opened.runs[0].sound.file);
    EXPECT_FALSE(fromDocument.runs[0].sound.checked);
    const RunJournal::Found measured = RunJournal::Read(folder);
    ASSERT_EQ(measured.runs.size(), 1u);
    EXPECT_TRUE(measured.runs[0].sound.checked);
}

// A run whose sound could not be kept (the cache folder was full or read-only at Start) is
// saved with its tables beside the others, and read back as a run without sound.
TEST_F(RunJournalTest, ARunThatKeptNoSoundSavesWithItsTablesAndBlocksNoOtherRun) {
    sonotime::Run first = MakeRun(1, 0.5, 3);
    sonotime::Run unkept = MakeRun(2, 0.5, 4);
    unkept.sound = RunSound{};
    unkept.soundComplete = false;
    sonotime::Run third = MakeRun(3, 0.5, 2);
    const fs::path document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{first, unkept, third}), "");
    const DocumentFile::Opened opened = DocumentFile::Open(document, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 3u);
    ExpectSameTables(opened.runs[1].tables, unkept.tables);
    EXPECT_EQ(opened.runs[1].sound.frames, 0);
    EXPECT_TRUE(opened.runs[1].sound.file.empty());
    EXPECT_EQ(opened.runs[1].soundDamage, "");
    EXPECT_FALSE(opened.runs[2].sound.file.empty());
}

}  // namespace
}  // namespace sonotime::testing
