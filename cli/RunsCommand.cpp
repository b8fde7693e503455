/*
 * Lists the runs of a document as one table, with a header row and then a row for each run in the
 * order of the vector. RunRunsCommand opens the document, has BuildRunsTable make the complete
 * text and only then writes it, so a document that fails to open puts nothing on the output.
 */
#include "RunsCommand.h"

#include <ctime>

#include "CliUsage.h"
#include "DelimitedTable.h"
#include "DocumentFile.h"
#include "Run.h"

namespace sonotime {
namespace {

// The fraction of a second is dropped. If the time cannot be converted, the text stays empty and
// the cell is blank; a four-digit year needs 19 characters and the terminator, well within the 32.
std::string LocalTime(Run::StartTime start) {
    const std::time_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&seconds, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// Zero frames is tested first, so a run without sound reads "none" whatever its soundComplete flag
// says.
const char* SoundState(const Run& run) {
    if (run.sound.frames == 0) {
        return "none";
    }
    return run.soundComplete ? "complete" : "incomplete";
}

}  // namespace

std::string BuildRunsTable(const std::vector<Run>& runs, TableFormat format) {
    DelimitedTable table(format);
    // The 16 headings and the 16 cells chained in the loop are matched by position alone: a column
    // added or moved here needs the same change there.
    table.Text("run").Text("start").Text("length (s)").Text("rate (Hz)").Text("passages");
    table.Text("sound")
        .Text("mode")
        .Text("channel")
        .Text("decimation")
        .Text("averages")
        .Text("threshold");
    table.Text("hysteresis").Text("flag length (m)").Text("invert").Text("pendulum");
    table.Text("triggered").EndRow();
    for (const Run& run : runs) {
        const RunSettings& settings = run.settings;
        table.Integer(run.number)
            .Text(LocalTime(run.startTime))
            .Fixed(run.LengthSeconds(), 3)
            .Integer(settings.sampleRate)
            .Integer(static_cast<long long>(run.tables.entryTimes.size()))
            .Text(SoundState(run))
            .Text(ProcessingModeName(settings.processingMode))
            .Text(InputChannelName(settings.channel))
            .Integer(settings.decimation)
            .Integer(settings.averages)
            .General(settings.threshold)
            .General(settings.hysteresis)
            .General(settings.flagLength)
            .Text(YesNo(settings.invert))
            .Text(YesNo(settings.pendulum))
            .Text(YesNo(settings.triggered))
            .EndRow();
    }
    return table.Take();
}

int RunRunsCommand(const std::string& document, TableFormat format, std::FILE* out,
                   std::FILE* err) {
    const auto opened = DocumentFile::Open(document);
    // Success is judged by the empty error text, not by the number of runs; a document without
    // runs prints just the header.
    if (!opened.error.empty()) {
        return ReportFailure(err, opened.error);
    }
    const std::string text = BuildRunsTable(opened.runs, format);
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace sonotime
