#pragma once

#include <cstdio>

namespace sonotime {

// Sends what is written to the process's standard error (file descriptor 2) to
// /dev/null while an instance lives. Some decoders inside the sound-file library,
// and the sound card's library when a device goes away, print notes of their own
// there, which would stand beside (and contradict) the one clear message the
// program gives. Instances on several threads nest: the
// first one silences, the last one restores.
class StandardErrorSilencer {
  public:
    StandardErrorSilencer();
    ~StandardErrorSilencer();

    // A stream on the standard error as it was before silencing, for the program's
    // own messages while the libraries' stay silenced; `stderr` when nothing is.
    std::FILE* Unsilenced();
    StandardErrorSilencer(const StandardErrorSilencer&) = delete;
    StandardErrorSilencer& operator=(const StandardErrorSilencer&) = delete;

  private:
    std::FILE* unsilenced = nullptr;
};

}  // namespace sonotime
