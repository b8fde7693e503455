#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <semaphore>
#include <span>

#include "BackgroundEncoding.h"
#include "Run.h"

namespace sonotime {

// The runs' sound encoded in the background as a document keeps it, one encoding a sound file,
// into files of one folder (the runs' cache folder), so that a save copies each run's sound
// instead of encoding it. Two encodings run at a time, on threads of their own; the others
// wait. Called from one thread (the window's).
class SoundEncodings {
  public:
    explicit SoundEncodings(std::filesystem::path folder);
    // Stops every encoding and removes every file.
    ~SoundEncodings();
    SoundEncodings(const SoundEncodings&) = delete;
    SoundEncodings& operator=(const SoundEncodings&) = delete;

    // Starts encoding `run`'s sound, unless it already has (or is being given) the encoding its
    // sound, channel and rate ask for, or it has no sound at hand.
    void Begin(const Run& run);
    // The encoding of the sound file `sound` is of no more use: it stops and its file goes.
    void End(const std::filesystem::path& sound);
    // Gives `run` its finished encoding, where it has one that fits it.
    void Fill(Run& run) const;

    struct Progress {
        int encoding = 0;       // runs of those asked about whose encoding goes on
        double fraction = 1.0;  // how far they got together, 0 to 1
    };
    Progress Of(std::span<const Run> runs) const;

  private:
    const BackgroundEncoding* For(const Run& run) const;

    std::filesystem::path folder;
    std::counting_semaphore<> turns{2};
    std::map<std::filesystem::path, std::unique_ptr<BackgroundEncoding>> encodings;
};

}  // namespace sonotime
