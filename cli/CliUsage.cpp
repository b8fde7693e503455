#include "CliUsage.h"

#include "MeasurementOptions.h"

namespace sonotime {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "Usage: %s analyze [options] FILE\n"
                 "       %s --help | --version\n"
                 "\n"
                 "analyze reduces a recording (WAV, FLAC, AIFF, ... at its own sample rate, left\n"
                 "channel) exactly as a live measurement would and prints a table as\n"
                 "tab-separated text.\n"
                 "\n"
                 "Options:\n%s",
                 CliName, CliName, MeasurementOptionsHelp());
}

int ReportUsageError(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n\n", CliName, reason.c_str());
    PrintUsage(err);
    return 2;
}

}  // namespace sonotime
