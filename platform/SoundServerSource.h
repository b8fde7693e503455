#pragma once

#include <string>

namespace sonotime {

// The sound server's default source, by its name ("alsa_input.pci-0000_00_1f.3.analog-stereo"):
// on a machine with a sound server (PulseAudio, or PipeWire through its PulseAudio service) the
// system's default input is only a route to it, and this is the card behind that route. Empty
// when no server answers within a second; never starts a server.
std::string SoundServerDefaultSource();

}  // namespace sonotime
