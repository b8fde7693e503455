#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FlacSound.h"
#include "Run.h"

namespace sonotime {

// The sound files of runs opened with their headers alone checked (DocumentFile::SoundCheck::
// Header), each decoded to the end (DocumentFile::CheckRunSound) on a thread of its own, one
// after the other in the order asked, a file preferred going first. What each check found waits
// for TakeChecked, which DocumentFile::SettleSound turns into the run's state.
//
// Called from one thread (the window's); the notification comes from the checking thread.
class SoundChecks {
  public:
    SoundChecks() = default;
    // Stops the check under way; the others are not made.
    ~SoundChecks();
    SoundChecks(const SoundChecks&) = delete;
    SoundChecks& operator=(const SoundChecks&) = delete;

    // Asks for the check of `run`'s sound file, unless it is checked or already asked for.
    void Begin(const Run& run);
    // Takes the check of `file` before the others waiting.
    void Prefer(const std::filesystem::path& file);
    // The check of `file` is of no more use (its run and file go): it is not made, or stops.
    void End(const std::filesystem::path& file);

    struct Checked {
        std::filesystem::path file;
        std::string problem;  // empty: the sound is whole
    };
    // The checks that ended since the last call, in the order they ended.
    std::vector<Checked> TakeChecked();
    // Whether the check of `file` was asked for and its answer not yet taken.
    bool Asked(const std::filesystem::path& file) const;

    // Called on the checking thread each time a check ends (not with the lock held: it may call
    // nothing of this object but is free to post to another thread). Replacing it waits for a
    // call under way, so that after OnChecked({}) none comes.
    void OnChecked(std::function<void()> notify);

  private:
    struct Wanted {
        std::filesystem::path file;
        Run run;  // its sound, rate, channels and frames; no tables
    };
    void Work();

    mutable std::mutex mutex;  // guards the fields below but `notify`
    std::condition_variable wake;
    std::deque<Wanted> waiting;
    std::filesystem::path current;  // the file being checked, or empty
    EncodingControl control;        // of the check under way
    std::vector<Checked> checked;
    bool ending = false;
    std::thread worker;  // started at the first Begin

    std::mutex notifyMutex;  // held while `notify` is called or replaced
    std::function<void()> notify;
};

}  // namespace sonotime
