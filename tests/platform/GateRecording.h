#pragma once

#include <string>

namespace sonotime::testing {

// Writes the simulated gate's level signal (as it sends it in the level modes) as
// a 16-bit stereo WAV file at `sampleRate`, `frames` frames long. Returns an empty
// string, or what went wrong.
std::string WriteGateRecording(const std::string& path, int frames, int sampleRate = 44100);

}  // namespace sonotime::testing
