#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "TableFormat.h"

namespace sonotime {

struct Run;

// The table `sonotime-cli runs` prints (WriteRunsTable's).
std::string BuildRunsTable(const std::vector<Run>& runs, TableFormat format);

struct CliRequest;

// `sonotime-cli runs [--format F] DOCUMENT`: lists a document's runs. Returns the
// exit code: 0, or 1 for a document that cannot be read (the reason on `err`).
int RunRunsCommand(const std::string& document, TableFormat format, std::FILE* out, std::FILE* err);

// `sonotime-cli runs` with what the request adds to the listing: first what it writes into the
// document (the quantity, a recording analysed as a new run, the runs' values), saved whole, then
// the table it asks for (the runs, or the results over runs and the fit). Returns the exit code:
// 0, or 1 for a document or recording that cannot be read or written, a run that is not there,
// or a fit that cannot be made (the reason on `err`).
int RunRunsCommand(const CliRequest& request, std::FILE* out, std::FILE* err);
// The same for the arguments after `sonotime-cli runs`, read first (2 for a bad command line).
int RunRunsCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace sonotime
