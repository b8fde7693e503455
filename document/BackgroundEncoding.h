#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

#include "FlacSound.h"
#include "Run.h"

namespace sonotime {

// A run's sound encoded as a document keeps it (FLAC of its channel, both with two gates) on a
// thread of its own, into a new file in a folder, and checked to decode again, so that a save
// later only copies it. Until it is done the file is not the run's: a failed or stopped
// encoding leaves no file. The finished file goes with this object.
//
// Every call but the constructor's and the destructor's may come from any thread.
class BackgroundEncoding {
  public:
    enum class State { Encoding, Done, Failed };

    // Starts encoding `run`'s sound into a file of `folder`. At most as many encodings as
    // `turns` lets through run at one time; the others wait for a turn.
    BackgroundEncoding(const Run& run, const std::filesystem::path& folder,
                       std::counting_semaphore<>& turns);
    // Stops the encoding (at its next piece of sound) and removes its file, done or not.
    ~BackgroundEncoding();
    BackgroundEncoding(const BackgroundEncoding&) = delete;
    BackgroundEncoding& operator=(const BackgroundEncoding&) = delete;

    // The run's sound, channel and rate it encodes (Run::Wants).
    EncodedSound Asked() const { return run.EncodingWanted(); }
    State Now() const;
    // How far it got, 0 to 1 (1 once it ended, done or failed).
    double Fraction() const;
    // Once Done: the encoded sound.
    EncodedSound Result() const;
    // Once Failed: what failed ("its sound cannot be encoded (...)").
    std::string Error() const;
    // Waits until the encoding ended or `timeout` passed; true when it ended.
    bool WaitFor(std::chrono::milliseconds timeout) const;

  private:
    void Encode(std::counting_semaphore<>& turns);

    Run run;
    std::filesystem::path folder;
    EncodingControl control;
    mutable std::mutex mutex;  // guards the fields below
    mutable std::condition_variable ended;
    State state = State::Encoding;
    EncodedSound result;
    std::string error;
    std::thread worker;
};

}  // namespace sonotime
