#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sonotime {

struct CliRequest;
struct MeasurementOptions;
struct Run;

// `sonotime-cli analyze [options] FILE`: reduces a recording exactly as a live
// measurement would and prints the chosen table. Returns the exit code: 0, 1 for a
// file that cannot be read, 2 for a bad command line.
int RunAnalyzeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
// The same for a command line already read.
int RunAnalysis(const CliRequest& request, std::FILE* out, std::FILE* err);
// Analyses the recording at `path` as analyze does with `options` and makes it `run` (all but its
// number): its settings, tables, experiment, passages left out, its sound (the recording
// itself, `run.sound.file`) and the recording's name. Returns 0, or the exit code of a failure
// (the reason on `err`); `run` is then not to be used.
int AnalyseIntoRun(const std::string& path, const MeasurementOptions& options, Run& run,
                   std::FILE* err);

}  // namespace sonotime
