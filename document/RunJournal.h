#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Run.h"

namespace sonotime {

// What a program writes beside each run's sound in its cache folder while it holds the run, so
// that the run outlives a crash: a document of that one run (settings, start, length, tables,
// gaps) whose sound is the file beside it. A journal is written as the run goes and again when
// it changes, and goes with the run; after a crash the next start reads the journals of the
// folder and offers their runs back.
namespace RunJournal {

// The journal of the run whose sound is `soundFile`: the same name with ".sonotime" added.
std::filesystem::path For(const std::filesystem::path& soundFile);

// Writes `run`'s journal beside `run.sound.file`, replacing the one before in one step (a crash
// meanwhile leaves the old one). `run.sound.frames` says how far the sound has come. Returns an
// empty string, or what failed.
std::string Write(const Run& run);
// Removes the journal of the run whose sound is `soundFile`, if there is one.
void Remove(const std::filesystem::path& soundFile);

struct Found {
    std::vector<Run> runs;              // in the order of their numbers
    std::vector<std::string> problems;  // one line a journal that cannot be read
};
// The runs of the journals in `folder`, each with the sound beside it as the file holds it now:
// its frames (the sound may have gone on after the journal was written, and the run with it),
// and the gaps that lie within them. A run whose sound is gone or unreadable comes back with its
// tables and no sound.
Found Read(const std::filesystem::path& folder);

}  // namespace RunJournal

}  // namespace sonotime
