#include "RunsCommand.h"

#include "CliUsage.h"
#include "DelimitedTable.h"
#include "DocumentFile.h"
#include "Run.h"
#include "RunsTable.h"

namespace sonotime {

std::string BuildRunsTable(const std::vector<Run>& runs, TableFormat format) {
    DelimitedTable table(format);
    WriteRunsTable(runs, table);
    return table.Take();
}

int RunRunsCommand(const std::string& document, TableFormat format, std::FILE* out,
                   std::FILE* err) {
    const auto opened = DocumentFile::Open(document);
    if (!opened.error.empty()) {
        return ReportFailure(err, opened.error);
    }
    for (const Run& run : opened.runs) {
        if (!run.soundDamage.empty()) {
            std::fprintf(err, "%s: warning: %s (run %d): %s; its tables are whole\n", CliName,
                         document.c_str(), run.number, run.soundDamage.c_str());
        }
    }
    const std::string text = BuildRunsTable(opened.runs, format);
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace sonotime
