#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace sonotime {

inline constexpr const char* CliName = "sonotime-cli";

void PrintUsage(std::FILE* stream);
// A bad command line: the reason, then the usage, on `err`. Returns exit code 2.
int ReportUsageError(std::FILE* err, const std::string& reason);
// A failure of the measurement itself (a file, a device): one line on `err`.
// Returns exit code 1.
int ReportFailure(std::FILE* err, const std::string& reason);

struct ParsedCommandLine;
// Answers --help, a bad option and a wrong number of positional arguments (one
// is expected); returns the exit code when the command has nothing more to do.
std::optional<int> HandleHelpAndErrors(const ParsedCommandLine& parsed, const std::string& missing,
                                       const std::string& tooMany, std::FILE* out, std::FILE* err);

}  // namespace sonotime
