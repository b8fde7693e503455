#include "RunsCommand.h"

#include <algorithm>
#include <filesystem>

#include "AnalyzeCommand.h"
#include "CliCommandLine.h"
#include "CliUsage.h"
#include "DelimitedTable.h"
#include "DocumentFile.h"
#include "PictureOutput.h"
#include "ResultOutput.h"
#include "Run.h"
#include "RunCrossingUncertainty.h"
#include "RunResults.h"
#include "RunsReport.h"
#include "RunsResultsTable.h"
#include "RunsTable.h"
#include "TemporaryFolder.h"

namespace sonotime {

namespace fs = std::filesystem;

namespace {

void WarnOfDamagedSound(const std::string& document, const std::vector<Run>& runs, std::FILE* err) {
    for (const Run& run : runs) {
        if (!run.soundDamage.empty()) {
            std::fprintf(err, "%s: warning: %s (run %d): %s; its tables are whole\n", CliName,
                         document.c_str(), run.number, run.soundDamage.c_str());
        }
    }
}

std::string RunNumbers(const std::vector<Run>& runs) {
    std::string numbers;
    for (const Run& run : runs) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(run.number);
    }
    return numbers.empty() ? "none" : numbers;
}

// Reads how sure each run's crossing times are from its sound, so that its results hold that part
// as `analyze --run` gives it; a run whose sound cannot be read keeps its results without it.
void ReadCrossingUncertainties(const std::string& document, std::vector<Run>& runs,
                               const fs::path& scratchFolder, std::FILE* err) {
    for (Run& run : runs) {
        if (run.CrossingUncertaintyHolds()) {
            continue;
        }
        std::string failure;
        run.crossingUncertainty = CrossingUncertaintyOfRun(run, failure, scratchFolder.string());
        if (!run.crossingUncertainty) {
            std::fprintf(err,
                         "%s: warning: %s (run %d): %s, so its results leave out the crossing "
                         "times' own uncertainty\n",
                         CliName, document.c_str(), run.number, failure.c_str());
        }
    }
}

// The document as the command finds it, and where its runs' sound waits for a save.
struct Held {
    std::vector<Run> runs;
    VariedQuantity quantity;
    std::optional<FileStamp> stamp;  // empty: there was no document
};

// Writes what `wanted` asks into `held` and saves it over `document`. Returns 0, or the exit
// code of a failure (the reason on `err`; the document is then as it was).
int WriteInto(const std::string& document, const RunsOptions& wanted,
              const MeasurementOptions& analysis, Held& held, std::FILE* err) {
    const auto failed = [&](const std::string& reason) {
        return ReportFailure(err, "Cannot write " + document + ": " + reason);
    };
    if (const std::string writer = DocumentFile::WriterElsewhere(document); !writer.empty()) {
        return failed(writer);
    }
    if (wanted.quantity) {
        held.quantity = *wanted.quantity;
    }
    if (!wanted.add.empty()) {
        Run added;
        // A run kept in a document keeps every passage, as a run the window keeps does.
        MeasurementOptions everyPassage = analysis;
        everyPassage.allPassages = true;
        if (const int exitCode = AnalyseIntoRun(wanted.add, everyPassage, added, err)) {
            return exitCode;
        }
        int last = 0;
        for (const Run& run : held.runs) {
            last = std::max(last, run.number);
        }
        added.number = last + 1;
        held.runs.push_back(std::move(added));
    }
    for (const RunsOptions::RunValue& value : wanted.values) {
        const auto run = std::find_if(held.runs.begin(), held.runs.end(),
                                      [&](const Run& run) { return run.number == value.run; });
        if (run == held.runs.end()) {
            return failed("there is no run " + std::to_string(value.run) +
                          " (its runs: " + RunNumbers(held.runs) + ")");
        }
        run->variedValue = value.value;
    }
    // Saved as the window saves: a new file renamed over the old one once it is whole, and not
    // over a document another save replaced since it was read here.
    const FileStamp* unchangedSince = held.stamp ? &*held.stamp : nullptr;
    if (const std::string error =
            DocumentFile::Save(document, held.runs, unchangedSince, held.quantity);
        !error.empty()) {
        return ReportFailure(err, error);
    }
    if (!wanted.add.empty()) {
        std::fprintf(err, "%s: %s: run %d added from %s\n", CliName, document.c_str(),
                     held.runs.back().number, held.runs.back().recordingName.c_str());
    }
    return 0;
}

// The results over runs, and the fit after them when one is asked for.
int PrintResultsOverRuns(const std::string& document, const Held& held, const RunsOptions& wanted,
                         TableFormat format, std::FILE* out, std::FILE* err) {
    const RunsFit fit = RunsFitOf(held.runs, wanted.fit.value_or(RunsLaw::Line), held.quantity);
    DelimitedTable table(format);
    WriteRunsResultsTable(held.runs, held.quantity, fit, table);
    if (wanted.fit && fit.problem.empty()) {
        table.EndRow();
        WriteRunsFitTable(fit, table);
    }
    if (const int exitCode = PrintTable(table.Take(), out, err)) {
        return exitCode;
    }
    if (wanted.fit && !fit.problem.empty()) {
        return ReportFailure(err, document + ": no fit " +
                                      std::string(RunsFit::TitleOf(*wanted.fit)) + ": " +
                                      fit.problem);
    }
    return 0;
}

}  // namespace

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
    WarnOfDamagedSound(document, opened.runs, err);
    const std::string text = BuildRunsTable(opened.runs, format);
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

int RunRunsCommand(const CliRequest& request, std::FILE* out, std::FILE* err) {
    const std::string& document = request.document;
    const RunsOptions& wanted = request.runs;
    const bool results = wanted.table == RunsOptions::Table::Results || wanted.fit;
    const bool picture = !request.picture.path.empty();
    if (!wanted.Writes() && !results && !picture) {
        return RunRunsCommand(document, request.options.format, out, err);
    }
    if (const int refused = RefuseUnwritablePicture(request.picture, err)) {
        return refused;
    }
    // A save writes every run's sound again, and the results read it: it waits in a folder of
    // its own meanwhile.
    const TemporaryFolder folder;
    const bool readsSound = wanted.Writes() || results || picture;
    if (readsSound && folder.path.empty()) {
        return ReportFailure(err,
                             "cannot make a temporary folder for the runs' sound: " + folder.error);
    }
    Held held;
    std::error_code error;
    const bool none = fs::symlink_status(document, error).type() == fs::file_type::not_found;
    if (!(none && !wanted.add.empty())) {
        DocumentFile::Opened opened =
            DocumentFile::Open(document, readsSound ? folder.path : fs::path());
        if (!opened.error.empty()) {
            return ReportFailure(err, opened.error);
        }
        WarnOfDamagedSound(document, opened.runs, err);
        held = {std::move(opened.runs), opened.quantity, opened.stamp};
    }
    if (wanted.Writes()) {
        if (const int exitCode = WriteInto(document, wanted, request.options, held, err)) {
            return exitCode;
        }
    }
    if (results || picture) {
        ReadCrossingUncertainties(document, held.runs, folder.path, err);
        // The graph shows why a fit could not be made as well: it is drawn all the same.
        const int printed =
            results ? PrintResultsOverRuns(document, held, wanted, request.options.format, out, err)
                    : 0;
        const int drawn = WriteRunsPicture(
            RunsGraphOf(held.runs, held.quantity, wanted.fit.value_or(RunsLaw::Line)),
            request.picture, err);
        return printed != 0 ? printed : drawn;
    }
    if (request.givenOptions.contains("--table")) {
        return PrintTable(BuildRunsTable(held.runs, request.options.format), out, err);
    }
    return 0;
}

int RunRunsCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::vector<std::string> commandLine{"runs"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    CliRequest request;
    if (const auto exitCode = ParseCliCommandLine(commandLine, request, out, err)) {
        return *exitCode;
    }
    return RunRunsCommand(request, out, err);
}

}  // namespace sonotime
