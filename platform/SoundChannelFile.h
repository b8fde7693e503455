#pragma once

#include <string>

#include "InputChannel.h"

namespace sonotime {

// Writes `channel` of the sound file `source` (a mono file's one channel) as a 16-bit mono
// WAV or FLAC file at `target`, chosen by the name's ending as `record --keep` chooses. The
// file is written beside `target` and takes its place only when complete, so a failure
// leaves whatever was there. With `bothChannels` (a run with two gates) the file is stereo,
// both channels as read. Returns an empty string, or what failed.
std::string WriteSoundChannel(const std::string& source, InputChannel channel,
                              const std::string& target, bool bothChannels = false);

}  // namespace sonotime
