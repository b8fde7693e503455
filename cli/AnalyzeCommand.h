#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sonotime {

struct CliRequest;

// `sonotime-cli analyze [options] FILE`: reduces a recording exactly as a live
// measurement would and prints the chosen table. Returns the exit code: 0, 1 for a
// file that cannot be read, 2 for a bad command line.
int RunAnalyzeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
// The same for a command line already read.
int RunAnalysis(const CliRequest& request, std::FILE* out, std::FILE* err);

}  // namespace sonotime
