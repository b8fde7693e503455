#pragma once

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
    StandardErrorSilencer(const StandardErrorSilencer&) = delete;
    StandardErrorSilencer& operator=(const StandardErrorSilencer&) = delete;
};

}  // namespace sonotime
