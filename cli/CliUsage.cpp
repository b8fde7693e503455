#include "CliUsage.h"

#include "ExportText.h"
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

int ReportFailure(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n", CliName, reason.c_str());
    return 1;
}

int PrintTable(const MeasurementEngine& engine, ExportLayout layout, std::FILE* out,
               std::FILE* err) {
    const std::string text = BuildExportText(engine, layout, "\n");
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace sonotime
