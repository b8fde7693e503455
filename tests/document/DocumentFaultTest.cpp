/*
 * Brings documents and saves into trouble and checks what is left afterwards and what the message
 * says. The tests of opening save a good document, break its bytes or rows and open it again: a
 * broken table refuses the whole document, while a broken sound costs only its own run. The tests
 * of saving keep the old document's bytes, make a save fail through a bad run, the folder or a
 * file size limit, and compare the bytes after it. Limits and changes of user last as long as the
 * process, so those saves run in a child that hands back its message.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "../RunSoundBlob.h"
#include "DocumentFixture.h"

namespace sonotime::testing {
namespace {

class DocumentFaultTest : public DocumentTest {
  protected:
    // Runs of 3, 2 and no passages, numbered 1 to 3, so that run n lies at index n - 1. At 44100
    // Hz they hold 44100, 44100 and 22050 frames, the lengths behind the numbers in the damage
    // cases.
    std::vector<sonotime::Run> ThreeRuns() {
        return {MakeRun(1, 1.0, 3), MakeRun(2, 1.0, 2), MakeRun(3, 0.5, 0)};
    }

    // Opening must fail with a message that names the file and the reason, and
    // leave no run, no sound file and the file as it was.
    void ExpectRefused(const fs::path& document, const std::string& reason) {
        // Read before Open, since the last check compares the file with what it held here: opening
        // must not write to it, not even to repair it.
        const std::string before = Bytes(document);
        const auto opened = DocumentFile::Open(document, folder / "sounds");
        EXPECT_EQ(opened.error.rfind("Cannot open \"" + document.string() + "\": ", 0), 0u)
            << opened.error;
        EXPECT_NE(opened.error.find(reason), std::string::npos) << opened.error;
        EXPECT_EQ(opened.error.find('\n'), std::string::npos) << opened.error;  // one line
        EXPECT_TRUE(opened.runs.empty());
        EXPECT_TRUE(fs::is_empty(folder / "sounds"));
        EXPECT_TRUE(Bytes(document) == before);
    }

    // Saving must fail with a message that names the file and the reason, and
    // leave the old document as it was and no file of its own behind.
    void ExpectSaveFailed(const fs::path& document, const std::string& message,
                          const std::string& reason, const std::string& before) {
        EXPECT_EQ(message.rfind("Cannot save \"" + document.string() + "\": ", 0), 0u) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        EXPECT_TRUE(Bytes(document) == before) << "the old document changed";
        EXPECT_EQ(Strays({document.filename().string()}), std::vector<std::string>{});
    }

    // Saves in a child process set up by `prepare` (a file size limit, another
    // user) and returns the message the save gave.
    static std::string SaveInChild(const fs::path& document, const std::vector<sonotime::Run>& runs,
                                   const std::function<void()>& prepare) {
        // A process cannot simply take back a lowered hard limit or a dropped user, so `prepare`
        // has to run in the child and not in the test itself.
        return InChild([&] {
            prepare();
            return DocumentFile::Save(document, runs);
        });
    }
};

TEST_F(DocumentFaultTest, BadDocumentsAreRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const auto saved = [this](const fs::path& document) {
        ASSERT_EQ(DocumentFile::Save(document, ThreeRuns()), "");
    };
    const std::vector<Case> cases{
        {"a WAV recording renamed",
         [&](const fs::path& document) {
             fs::copy_file(WriteSound("take.wav", Samples(4410, 2), 2, 44100), document);
         },
         "it is a sound recording, not a Sonotime document"},
        {"a text file",
         [&](const fs::path& document) { WriteBytes(document, "Run 1\t0.1\t0.2\n"); },
         "it is not a Sonotime document"},
        {"the first bytes of an SQLite file",
         [&](const fs::path& document) {
             saved(document);
             // An SQLite file begins with a 16-byte mark inside a 100-byte header. The mark alone
             // makes the file look like a database, but the rest of the header is gone.
             WriteBytes(document, Bytes(document).substr(0, 16));
         },
         "it is damaged or cannot be read (file is not a database)"},
        {"a document truncated",
         [&](const fs::path& document) {
             saved(document);
             WriteBytes(document, Bytes(document).substr(0, 4096 * 3 + 100));
         },
         "it is damaged"},
        {"a document's pages overwritten",
         [&](const fs::path& document) {
             saved(document);
             auto bytes = Bytes(document);
             // Bytes 4096 to 8191 are overwritten. The first 4096 stay, with the header in them,
             // so the damage has to be found behind a header that still looks right.
             std::fill(bytes.begin() + 4096, bytes.begin() + 4096 * 2, '\x5a');
             WriteBytes(document, bytes);
         },
         "it is damaged"},
        {"another program's SQLite file",
         [&](const fs::path& document) {
             // The table has a name and a column that a document has as well, so finding them must
             // not be enough to take the file for a document.
             Sql(document, "CREATE TABLE run (number INTEGER); INSERT INTO run VALUES (1);");
         },
         "it is an SQLite database but not a Sonotime document"},
        {"a document of a newer format",
         [&](const fs::path& document) {
             saved(document);
             // Nothing but the version number changes, so the refusal has to come from it. With a
             // FormatVersion of 6 the file says 7, and the message names both.
             Sql(document,
                 "PRAGMA user_version = " + std::to_string(DocumentFile::FormatVersion + 1) + ";");
         },
         "it was written by a newer version of Sonotime (document format " +
             std::to_string(DocumentFile::FormatVersion + 1) + "; this version reads format " +
             std::to_string(DocumentFile::FormatVersion) + ")"},
        {"a run with a decimation out of range",
         [&](const fs::path& document) {
             saved(document);
             Sql(document, "UPDATE run SET decimation = 0 WHERE number = 3;");
         },
         "run 3: its decimation 0 is out of range"},
        {"a run with an unknown processing mode",
         [&](const fs::path& document) {
             saved(document);
             Sql(document, "UPDATE run SET processing_mode = 'fast' WHERE number = 1;");
         },
         "run 1: its processing mode \"fast\" is unknown"},
        {"a passage missing from a run",
         [&](const fs::path& document) {
             saved(document);
             // Run 1 has passages 1, 2 and 3. Without the middle one, 1 and 3 are left, a list
             // with a hole that must not be closed up silently.
             Sql(document, "DELETE FROM passage WHERE run = 1 AND number = 2;");
         },
         "run 1: its passages are damaged"},
        {"a gap past the end of a run's sound",
         [&](const fs::path& document) {
             saved(document);
             // The values are the run, the frame of the kept sound where the gap lies and the
             // frames lost. Run 1 keeps 44100 frames, so frame 10000000 is far past its end.
             Sql(document, "INSERT INTO gap VALUES (1, 10000000, 441);");
         },
         "run 1: the gaps in its sound are damaged"},
        {"a gap that lost nothing",
         [&](const fs::path& document) {
             saved(document);
             Sql(document, "INSERT INTO gap VALUES (1, 100, 0);");
         },
         "run 1: the gaps in its sound are damaged"},
        {"a folder", [&](const fs::path& document) { fs::create_directory(document); },
         "it is a folder"},
        {"no file", [&](const fs::path&) {}, "No such file or directory"},
    };
    int index = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto document = folder / ("bad" + std::to_string(++index) + ".sonotime");
        each.make(document);
        ExpectRefused(document, each.reason);
    }
}

// A run whose sound is damaged opens with its tables and settings, marked with the reason, and
// the others open whole; saved again it keeps its tables without sound. Opened with the header
// check alone, a sound damaged past its header opens unchecked, and its check to the end (when it
// is shown, or in the background) marks it as the whole check at open does; a save before that
// checks it itself and keeps none of it.
TEST_F(DocumentFaultTest, ADamagedSoundOpensItsRunMarkedAndTheOthersWhole) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        int run;
        std::string reason;
        bool pastHeader;  // the header is whole: the check at open with SoundCheck::Header passes
    };
    const std::vector<Case> cases{
        {"a run whose sound is missing",
         [](const fs::path& document) { Sql(document, "DELETE FROM sound WHERE run = 2;"); }, 2,
         "its sound is missing", false},
        {"a sound cut short",
         [](const fs::path& document) {
             // The first half keeps the FLAC header, which still promises all the frames. The
             // header check therefore passes, and only decoding to the end finds the rest missing.
             Sql(document,
                 "UPDATE sound SET flac = substr(flac, 1, length(flac) / 2) WHERE run = 2;");
         },
         2, "its sound does not decode", true},
        {"a flipped bit in the middle of a sound",
         [](const fs::path& document) {
             auto bytes = Bytes(document);
             // SQLite spreads a large blob over pages, so the place of the sound in the file is
             // not known. 32 bytes from byte 20000 of the sound are searched for instead; a
             // stretch split between two pages would not be found, which the ASSERT reports.
             const auto at = bytes.find(RunSoundBlob(document, 2, 20000, 32));
             ASSERT_NE(at, std::string::npos);
             bytes[at + 16] ^= 0x10;
             WriteBytes(document, bytes);
         },
         2, "its sound does not decode", true},
        {"a sound that is not FLAC",
         [](const fs::path& document) {
             Sql(document, "UPDATE sound SET flac = x'52494646' WHERE run = 1;");
         },
         1, "its sound is not FLAC that can be decoded", false},
        {"a sound whose header disagrees with its run",
         [](const fs::path& document) {
             // 0.5 s at 44100 Hz are 22050 frames, which the FLAC header states. The run's row now
             // says 22049, and comparing the two takes no decoding, so the header check finds it
             // too.
             Sql(document, "UPDATE run SET sound_frames = sound_frames - 1 WHERE number = 3;");
         },
         3, "its sound says it holds 22050 frames of the 22049 the run kept", false},
    };
    using DocumentFile::SoundCheck;
    int index = 0;
    for (const SoundCheck check : {SoundCheck::Whole, SoundCheck::Header}) {
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(each.name) +
                         (check == SoundCheck::Header ? ", header checked" : ""));
            const auto document = folder / ("damaged" + std::to_string(++index) + ".sonotime");
            const auto runs = ThreeRuns();
            ASSERT_EQ(DocumentFile::Save(document, runs), "");
            each.damage(document);
            fs::remove_all(folder / "sounds");
            fs::create_directory(folder / "sounds");

            auto opened = DocumentFile::Open(document, folder / "sounds", check);

            ASSERT_EQ(opened.error, "");
            ASSERT_EQ(opened.runs.size(), runs.size());
            const bool checkedLater = check == SoundCheck::Header;
            // Saved before any check to the end: the save checks the sound itself.
            const auto again = folder / ("again" + std::to_string(index) + ".sonotime");
            ASSERT_EQ(DocumentFile::Save(again, opened.runs), "");
            for (std::size_t i = 0; i < runs.size(); ++i) {
                sonotime::Run& run = opened.runs[i];
                ExpectSameTables(run.tables, runs[i].tables);
                EXPECT_EQ(run.settings, runs[i].settings);
                const bool damaged = run.number == each.run;
                // The whole check knows every damage by now. The header check knows only damage
                // that shows in the header; a sound damaged further on passes here as one that
                // looks good.
                if (damaged && !(checkedLater && each.pastHeader)) {
                    EXPECT_NE(run.soundDamage.find(each.reason), std::string::npos)
                        << run.soundDamage;
                    EXPECT_TRUE(run.sound.file.empty());
                    continue;
                }
                EXPECT_EQ(run.soundDamage, "");
                EXPECT_EQ(run.sound.checked, !checkedLater);
                EXPECT_EQ(run.SoundAtHand(), !checkedLater);
                if (checkedLater) {
                    const fs::path file = run.sound.file;
                    // CheckRunSound leaves the run alone and returns a reason, empty for a good
                    // sound. SettleSound then writes the outcome into the run, so it comes second
                    // and needs that same run's reason.
                    DocumentFile::SettleSound(run, DocumentFile::CheckRunSound(run));
                    if (damaged) {
                        EXPECT_NE(run.soundDamage.find(each.reason), std::string::npos)
                            << run.soundDamage;
                        EXPECT_FALSE(run.SoundAtHand());
                        continue;
                    }
                    EXPECT_EQ(run.sound.file, file);
                }
                EXPECT_EQ(run.soundDamage, "");
                EXPECT_TRUE(run.SoundAtHand());
                EXPECT_TRUE(run.Fits(run.sound.encoded));
                EXPECT_EQ(ReadChannel(run.sound.file), ReadChannel(runs[i].sound.file));
            }
            const auto reopened = DocumentFile::Open(again);
            ASSERT_EQ(reopened.error, "");
            for (const sonotime::Run& run : reopened.runs) {
                // The mark is not saved: the run now just has no sound, with 0 frames and not
                // complete, so there is nothing damaged left to report.
                EXPECT_EQ(run.soundDamage, "");
                ExpectSameTables(run.tables, runs[run.number - 1].tables);
                EXPECT_EQ(run.sound.frames == 0, run.number == each.run);
                EXPECT_EQ(run.soundComplete, run.number != each.run);
            }
        }
    }
}

// A flipped bit in a sound's frames fails its frame's checksum. The decoder may pass over such a
// frame with samples of its own, the sound keeping its length and the frames after it decoding:
// the check to the end finds every such bit all the same, wherever it lies.
TEST_F(DocumentFaultTest, EveryFlippedBitInASoundsFramesIsFound) {
    const auto document = folder / "flipped.sonotime";
    const std::vector<sonotime::Run> runs{MakeRun(1, 10.0, 3)};
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    const std::string flac = RunSoundBlob(document, 1);
    // With more than 10000 bytes the first flip, at a tenth of the size, lies at byte 1000 or
    // later and so behind the metadata blocks.
    ASSERT_GT(flac.size(), 10000u);
    const auto opened = DocumentFile::Open(document, folder, DocumentFile::SoundCheck::Header);
    ASSERT_EQ(opened.error, "");
    // The untouched sound has to pass first, or the refusals below would prove nothing about the
    // flipped bits.
    ASSERT_EQ(DocumentFile::CheckRunSound(opened.runs[0]), "");
    // The metadata blocks lie in the first bytes; the frames fill the rest.
    constexpr int Places = 40;
    for (int i = 0; i < Places; ++i) {
        // Spreads the places from a tenth of the sound to just short of nine tenths. For 400000
        // bytes the first is 40000, the step 8000 and the last 40000 + 39 * 8000 = 352000.
        const std::size_t at = flac.size() / 10 + i * (flac.size() * 8 / 10) / Places;
        SCOPED_TRACE("bit 4 of byte " + std::to_string(at));
        std::string damaged = flac;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        const fs::path file = folder / "damaged.flac";
        WriteBytes(file, damaged);
        sonotime::Run run = opened.runs[0];
        run.sound.file = file;
        EXPECT_NE(DocumentFile::CheckRunSound(run).find("its sound does not decode"),
                  std::string::npos);
    }
}

TEST_F(DocumentFaultTest, ASaveThatCannotReadARunsSoundKeepsTheOldDocument) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, ThreeRuns()), "");
    const auto before = Bytes(document);
    auto runs = ThreeRuns();
    fs::remove(runs[1].sound.file);
    runs[2].settings.sampleRate = 48000;

    ExpectSaveFailed(document, DocumentFile::Save(document, runs), "run 2: its sound \"", before);
    // Run 2 has to go, since its missing file is what the save reports as long as it is there, and
    // run 3 would not be named.
    runs.erase(runs.begin() + 1);
    ExpectSaveFailed(document, DocumentFile::Save(document, runs),
                     "\" is at 44100 Hz, the run at 48000 Hz", before);
}

TEST_F(DocumentFaultTest, ASaveIntoAMissingFolderSaysSo) {
    const auto document = folder / "gone" / "lesson.sonotime";

    const auto message = DocumentFile::Save(document, ThreeRuns());

    EXPECT_EQ(message, "Cannot save \"" + document.string() +
                           "\": no file can be made in the folder \"" + (folder / "gone").string() +
                           "\" (No such file or directory)");
}

TEST_F(DocumentFaultTest, ASaveIntoAFolderThatCannotBeWrittenKeepsTheOldDocument) {
    const auto document = folder / "lesson.sonotime";
    const auto runs = ThreeRuns();
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    const auto before = Bytes(document);
    // The document itself may be written by anyone: the folder is what stops the save.
    fs::permissions(document, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                  ~fs::perms::others_exec);
    // Read and search for all, write for nobody. Making or replacing a file needs write permission
    // on its folder, whatever the file itself allows. The other permissions must stay, or the
    // child could not even reach the document.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);

    // The super-user may write anywhere: the save runs as nobody then.
    const auto message = SaveInChild(document, runs, [] {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The group goes first: after setuid the process is no longer the super-user and may
            // not change its group.
            if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 ||
                ::setuid(nobody->pw_uid) != 0) {
                ::_exit(4);
            }
        }
    });

    // Write permission comes back before the checks, whether they pass or not, so the folder can
    // be emptied afterwards.
    fs::permissions(folder, fs::perms::owner_all);
    ExpectSaveFailed(document, message, "(Permission denied)", before);
}

// The old document stays whole whether the disk fills while a sound is encoded
// or while the document itself is written.
TEST_F(DocumentFaultTest, ADiskThatFillsWhileSavingKeepsTheOldDocument) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(9, 0.2, 1)}), "");
    const auto before = Bytes(document);
    struct Case {
        const char* name;
        std::vector<sonotime::Run> runs;
        rlim_t fileSizeLimit;
    };
    // The limit holds for each file by itself. As raw 16-bit samples of one channel the 4 s sound
    // is 176400 * 2 = 352800 bytes, far over it. A 0.4 s sound is 17640 * 2 = 35280 bytes, below
    // it, but five of them make 176400, so there the document is what grows too large.
    const std::vector<Case> cases{
        {"one long sound", {MakeRun(1, 4.0, 3)}, 100'000},
        {"many short sounds",
         {MakeRun(11, 0.4, 3), MakeRun(12, 0.4, 3), MakeRun(13, 0.4, 3), MakeRun(14, 0.4, 3),
          MakeRun(15, 0.4, 3)},
         100'000},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto message = SaveInChild(document, each.runs, [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // By default SIGXFSZ ends the process at the limit. With the signal ignored the write
            // fails with EFBIG instead, and the save lives to report "File too large".
            const rlimit limit{each.fileSizeLimit, each.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ExpectSaveFailed(document, message, "File too large", before);
    }
}

}  // namespace
}  // namespace sonotime::testing
