#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "FileKind.h"
#include "FileStamp.h"
#include "FlacSound.h"
#include "Run.h"
#include "VariedQuantity.h"

namespace sonotime {

// The document file: every run (settings, start, length, tables and the sound of
// the channel it measured, as FLAC) in one SQLite file, described in
// docs/document-format.md. A document without runs is a file of 0 bytes.
//
// Errors are values: a sentence that names the file and says what is wrong. A
// failed save leaves the old file as it was; a failed open changes nothing.
namespace DocumentFile {

// The format this version writes and the newest it reads (PRAGMA user_version).
// Format 1 had no gaps, formats 1 and 2 no second gate: their runs have none, and one gate.
// Formats 1 to 3 had no experiments: their runs are Gate, Pendulum (in pendulum mode) or Two
// gates, without parameters and with every passage in the results.
// Formats 1 to 5 had no varied quantity: their runs have no value of it, none is left out of the
// graph, and none names a recording.
inline constexpr int FormatVersion = 6;
// PRAGMA application_id of a Sonotime document: "Sono" in ASCII.
inline constexpr std::int32_t ApplicationId = 0x536F6E6F;

// Writes `runs` and the document's `quantity` into a new file beside `file`, in one
// transaction, and renames it over `file` only once it is complete and on the disk. Each run's
// sound is read from `run.sound` and stored as FLAC. Returns an empty string, or what failed.
// The file stays what it was (a link's target written, permissions kept, a read-only one
// refused). With `unchangedSince`, a file that another save replaced since that stamp was taken
// is refused too, so that a window never drops another's runs without asking.
std::string Save(const std::filesystem::path& file, std::span<const Run> runs,
                 const FileStamp* unchangedSince = nullptr, const VariedQuantity& quantity = {});
// Writes `runs` as Save does but leaves each run's sound in its own file: the document holds an
// empty sound, with the frames the file had (`run.sound.frames`) and its gaps. Opened, such a
// run's sound is missing; whoever wrote it knows where the file is (RunJournal).
std::string SaveTables(const std::filesystem::path& file, std::span<const Run> runs);

struct Opened {
    std::vector<Run> runs;
    VariedQuantity quantity;  // empty when none is chosen
    std::string error;        // empty when the document was read
    FileStamp stamp;          // the file as it was read, for ChangedSince and Save
};

// How far Open checks each run's sound. Whole: decoded to the end, which takes seconds for
// hours of sound. Header: its size and its FLAC header (STREAMINFO) against the run's rate,
// channels and frames, which takes a moment; a run whose sound passes has sound.checked false,
// and its sound file is decoded to the end (SettleSound with CheckFlacFile's answer) before
// anything of it is used. A stream damaged past its header passes the header's check alone.
enum class SoundCheck { Whole, Header };

// Reads every run and checks every sound as `check` says (SQLite's quick check of the whole
// file comes first either way). With a `soundFolder`, each run's sound is written there as a
// FLAC file of its own (run.sound names it; the caller removes it when the run goes); without
// one, or for a run that kept no sound, run.sound.file stays empty. A run whose sound is
// damaged opens with its tables and without sound, marked (run.soundDamage).
// On an error no run and no sound file is left.
Opened Open(const std::filesystem::path& file, const std::filesystem::path& soundFolder = {},
            SoundCheck check = SoundCheck::Whole);

// The check of `run`'s sound file to the end (CheckFlacFile at the run's rate, channels and
// frames), with `control` as CheckFlacSound takes it.
std::string CheckRunSound(const Run& run, EncodingControl* control = nullptr);
// Takes the answer of the check of `run`'s sound file to the end: whole (`problem` empty), the
// run has it checked, and as the encoding the next save copies; damaged, the run is marked with
// `problem` and keeps no sound file (the caller removes the file).
void SettleSound(Run& run, const std::string& problem);

// Why `file` looks written by another program at this moment, as far as can be known: SQLite's
// write lock on it held by another process, or its journal or write-ahead file beside it (a
// program such as sqlite3 changing it in place). Empty when nothing says so.
std::string WriterElsewhere(const std::filesystem::path& file);

}  // namespace DocumentFile

}  // namespace sonotime
