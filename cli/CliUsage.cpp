/*
 * Prints a failure so that callers can return its exit code directly.
 */
#include "CliUsage.h"

namespace sonotime {

int ReportFailure(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n", CliName, reason.c_str());
    return 1;
}

}  // namespace sonotime
