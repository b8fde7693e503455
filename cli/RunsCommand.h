#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "TableFormat.h"

namespace sonotime {

struct Run;

// The table `sonotime-cli runs` prints (WriteRunsTable's).
std::string BuildRunsTable(const std::vector<Run>& runs, TableFormat format);

// `sonotime-cli runs [--format F] DOCUMENT`: lists a document's runs. Returns the
// exit code: 0, or 1 for a document that cannot be read (the reason on `err`).
int RunRunsCommand(const std::string& document, TableFormat format, std::FILE* out, std::FILE* err);

}  // namespace sonotime
