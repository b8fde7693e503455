#pragma once

#include <string>

#include "InputChannel.h"

namespace sonotime {

// Writes `channel` of the sound file `source` (a mono file's one channel) as a 16-bit mono
// WAV or FLAC file at `target`, chosen by the name's ending as `record --keep` chooses. The
// file is written beside `target` and takes its place only when complete, so a failure
// leaves whatever was there. Returns an empty string, or what failed.
std::string WriteSoundChannel(const std::string& source, InputChannel channel,
                              const std::string& target);

}  // namespace sonotime
