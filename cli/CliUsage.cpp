#include "CliUsage.h"

#include "MeasurementOptions.h"

namespace sonotime {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "Usage: %s analyze [options] FILE\n"
                 "       %s record [options] [--rate R] [--source S] SECONDS\n"
                 "       %s --help | --version\n"
                 "\n"
                 "analyze reduces a recording (WAV, FLAC, AIFF, ... at its own sample rate, left\n"
                 "channel) exactly as a live measurement would and prints a table as\n"
                 "tab-separated text.\n"
                 "record measures SECONDS from the sound card (or another source) and prints\n"
                 "the same tables.\n"
                 "\n"
                 "Options:\n%s"
                 "\n"
                 "Options of record:\n%s",
                 CliName, CliName, CliName, MeasurementOptionsHelp(), LiveOptionsHelp());
}

int ReportUsageError(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n\n", CliName, reason.c_str());
    PrintUsage(err);
    return 2;
}

}  // namespace sonotime
