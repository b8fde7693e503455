#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sonotime {

struct CliRequest;

// `sonotime-cli record [options] SECONDS`: measures SECONDS of sound from the
// sound card's default input, the simulated gate or a recording replayed in real
// time, and prints the chosen table. Returns the exit code: 0, 1 when the source
// cannot be opened or fails during the run, 2 for a bad command line.
int RunRecordCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
// The same for a command line already read.
int RunRecording(const CliRequest& request, std::FILE* out, std::FILE* err);

}  // namespace sonotime
