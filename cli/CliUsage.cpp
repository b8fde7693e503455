#include "CliUsage.h"

#include "MeasurementOptions.h"
#include "PictureOptions.h"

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
                 "Options of analyze:\n%s"
                 "\n"
                 "Options of record:\n%s"
                 "\n"
                 "Picture of the display (analyze and record):\n%s",
                 CliName, CliName, CliName, MeasurementOptionsHelp(), AnalysisOptionsHelp(),
                 LiveOptionsHelp(), PictureOptionsHelp());
}

int ReportUsageError(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n\n", CliName, reason.c_str());
    PrintUsage(err);
    return 2;
}

std::optional<int> HandleHelpAndErrors(const ParsedCommandLine& parsed, const std::string& missing,
                                       const std::string& tooMany, std::FILE* out, std::FILE* err) {
    if (parsed.help) {
        PrintUsage(out);
        return 0;
    }
    if (!parsed.error.empty()) {
        return ReportUsageError(err, parsed.error);
    }
    if (parsed.positional.size() != 1) {
        return ReportUsageError(err, parsed.positional.empty() ? missing : tooMany);
    }
    return std::nullopt;
}

int ReportFailure(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n", CliName, reason.c_str());
    return 1;
}

}  // namespace sonotime
