#pragma once

#include <string>

namespace sonotime::testing {

// Writes the simulated gate's level signal (as it sends it in the level modes) as
// a 16-bit stereo WAV file at `sampleRate`, `frames` frames long. Returns an empty
// string, or what went wrong.
std::string WriteGateRecording(const std::string& path, int frames, int sampleRate = 44100);

// Writes the simulated ramp (a cart through two gates, gate A on the left channel and gate B
// on the right, in the level modes' signal) as a 16-bit stereo WAV file, as WriteGateRecording.
std::string WriteRampRecording(const std::string& path, int frames, int sampleRate = 44100);

}  // namespace sonotime::testing
