#pragma once

#include <cstdio>
#include <string>

namespace sonotime {

inline constexpr const char* CliName = "sonotime-cli";

// A failure of the measurement itself (a file, a device): one line on `err`.
// Returns exit code 1.
int ReportFailure(std::FILE* err, const std::string& reason);

}  // namespace sonotime
