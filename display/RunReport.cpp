#include "RunReport.h"

#include <span>

#include "DelimitedTable.h"
#include "ExperimentResults.h"
#include "ResultsText.h"
#include "Run.h"
#include "RunExport.h"
#include "RunResults.h"
#include "RunsTable.h"

namespace sonotime {

ReportContent RunReportContent(const std::string& document, const Run& run,
                               std::vector<ReportTable> moreTables,
                               const ExperimentResults* results) {
    ReportContent content;
    const std::string runName = "Run " + std::to_string(run.number);
    content.heading = document.empty() ? runName : document + " \xe2\x80\x93 " + runName;

    // The runs table's two rows, its column names and this run's cells, as "name: value".
    DelimitedTable settings(TableFormat::Tsv);
    WriteRunsTable(std::span(&run, 1), settings);
    const auto rows = TabSeparatedCells(settings.Take());
    for (std::size_t i = 0; rows.size() == 2 && i < rows[0].size() && i < rows[1].size(); ++i) {
        // A measurement that is no document's run has no start.
        const bool noStart = rows[0][i] == "start" && run.startTime == Run::StartTime{};
        if (!rows[1][i].empty() && !noStart) {
            content.headerLines.push_back(rows[0][i] + ": " + rows[1][i]);
        }
    }

    DelimitedTable table(TableFormat::Tsv);
    WriteRunTable(run, table);
    content.tables.push_back({run.settings.twoGates ? "Gates" : "Passages", table.Take()});
    // A run of an experiment other than the plain gate prints its results after its table.
    const Experiment experiment =
        results != nullptr ? results->experiment : run.experiment.experiment;
    if (experiment != Experiment::Gate) {
        ExperimentResults computed = results != nullptr ? *results : ExperimentResultsOf(run);
        const std::string title = std::string(ExperimentSetup::TitleOf(experiment));
        content.tables.push_back(
            {"Results (" + title + ")", BuildExperimentResultsTable(computed, TableFormat::Tsv)});
        content.resultsPlotTitle = content.heading + " \xe2\x80\x93 results plot (" + title + ")";
        content.resultsPlot = std::move(computed);
    }
    for (ReportTable& more : moreTables) {
        content.tables.push_back(std::move(more));
    }
    return content;
}

}  // namespace sonotime
