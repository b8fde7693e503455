#pragma once

#include <cstdio>
#include <string>

namespace sonotime {

inline constexpr const char* CliName = "sonotime-cli";

void PrintUsage(std::FILE* stream);
// A bad command line: the reason, then the usage, on `err`. Returns exit code 2.
int ReportUsageError(std::FILE* err, const std::string& reason);

}  // namespace sonotime
