/*
 * Exports runs to a file, as delimited text or as a workbook. ExportRuns hands ReplaceFile a
 * function that fills the temporary file, either from the text built in memory by BuildRunsText or
 * through WriteRunWorkbook. Errors travel back as text, empty on success, and only ExportRuns adds
 * the name of the target file to them.
 */
#include "RunExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DelimitedTable.h"
#include "FileReplacement.h"
#include "GatePairing.h"
#include "ResultsText.h"
#include "Run.h"
#include "RunResults.h"
#include "RunWorkbook.h"
#include "RunsResultsTable.h"
#include "TableText.h"

namespace sonotime {

namespace fs = std::filesystem;

namespace {

// Xlsx has no text form and would fall to the default; ExportRuns sends it to the workbook's
// writer before this is called.
TableFormat TextFormatOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv:
            return TableFormat::Csv;
        case ExportFormat::CsvSemicolon:
            return TableFormat::CsvSemicolon;
        default:
            return TableFormat::Tsv;
    }
}

std::string WriteText(const fs::path& path, const std::string& text) {
    // Without O_CREAT the file has to exist already; what it held is cut off.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return std::string("the new file cannot be opened (") + std::strerror(errno) + ")";
    }
    std::size_t written = 0;
    // A write may take only part of the text, so the loop goes on from `written` until all of it
    // is out.
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // Saved before close, which may change errno. A write of zero bytes sets no errno, so
            // it is reported as a full disk rather than tried again without end.
            const int systemError = count < 0 ? errno : ENOSPC;
            ::close(fd);
            return std::string("the new file cannot be written (") + std::strerror(systemError) +
                   ")";
        }
        written += static_cast<std::size_t>(count);
    }
    // Some file systems report a failed write only on closing, so this is a failure of the export
    // too.
    if (::close(fd) != 0) {
        return std::string("the new file cannot be written (") + std::strerror(errno) + ")";
    }
    return {};
}

}  // namespace

std::string_view ExportFormatExtension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Tsv:
            return ".tsv";
        case ExportFormat::Csv:
        case ExportFormat::CsvSemicolon:
            return ".csv";
        case ExportFormat::Xlsx:
            return ".xlsx";
    }
    return "";
}

void WriteRunTable(const Run& run, TableCells& table) {
    const CrossingTables& a = run.tables;
    if (!run.settings.twoGates) {
        WriteCrossingTable(a.entryTimes, a.intervals, a.speeds, true, MicrosecondDecimals, table,
                           &run.leftOut);
        return;
    }
    const CrossingTables& b = run.tablesB;
    // The pairs are worked out here from both gates' times with the run's own flag length and gate
    // distance.
    const GatePairing pairing =
        GatePairing::From({a.entryTimes, a.exitTimes}, {b.entryTimes, b.exitTimes},
                          run.settings.flagLength, run.settings.gateDistance);
    WriteGatesTable(pairing, true, MicrosecondDecimals, table, &run.leftOut);
}

std::string BuildRunsText(std::span<const Run> runs, TableFormat format,
                          const ResultsOverRuns* overRuns) {
    DelimitedTable table(format);
    for (const Run& run : runs) {
        if (runs.size() > 1) {
            table.Text("Run " + std::to_string(run.number)).EndRow();
        }
        // The run's results below its table, after an empty row, under their own header.
        WriteRunTable(run, table);
        table.EndRow();
        WriteExperimentResultsTable(ExperimentResultsOf(run), table);
        if (runs.size() > 1) {
            table.EndRow();
        }
    }
    if (overRuns != nullptr) {
        // Several runs' tables end in their empty row already; one run's table does not.
        if (runs.size() == 1) {
            table.EndRow();
        }
        table.Text(ResultsOverRunsTitle).EndRow();
        // One fit serves both tables, so the parameters written last belong to the rows above
        // them.
        const RunsFit fit = RunsFitOf(runs, overRuns->law, overRuns->quantity);
        WriteRunsResultsTable(runs, overRuns->quantity, fit, table);
        table.EndRow();
        WriteRunsFitTable(fit, table);
    }
    return table.Take();
}

std::string ExportRuns(const fs::path& file, std::span<const Run> runs, ExportFormat format,
                       const ResultsOverRuns* overRuns) {
    const std::string error = ReplaceFile(file, 0666, [&](const fs::path& temp) {
        return format == ExportFormat::Xlsx
                   ? WriteRunWorkbook(temp, runs, overRuns)
                   : WriteText(temp, BuildRunsText(runs, TextFormatOf(format), overRuns));
    });
    // An empty error is passed on as it is, since callers take any text for a failure.
    return error.empty() ? error : "Cannot export to \"" + file.string() + "\": " + error;
}

}  // namespace sonotime
