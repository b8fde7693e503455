/*
 * Gathers a set of runs into one graph with its fitted law, and appends that graph and two tables
 * to a report. Both tables read the fit stored in the graph, so one calculation serves the tables,
 * the title and the plot.
 */
#include "RunsReport.h"

#include "DelimitedTable.h"
#include "MainResult.h"
#include "RunResults.h"
#include "RunsResultsTable.h"
#include "VariedQuantity.h"

namespace sonotime {

RunsGraph RunsGraphOf(std::span<const Run> runs, const VariedQuantity& quantity, RunsLaw law) {
    RunsGraph graph;
    graph.runs = RunPointsOf(runs);
    graph.fit = RunsFitOf(runs, law, quantity);
    graph.xName = quantity.name;
    graph.xUnit = quantity.unit;
    for (const Run& run : runs) {
        if (run.leftOutOfGraph) {
            continue;
        }
        const ExperimentResults results = ExperimentResultsOf(run);
        // Stands when the run has no main result; the unit is then left as RunsGraph starts it.
        graph.yName = MainQuantityOf(results.experiment);
        if (const ExperimentResults::Result* main = MainResultOf(results)) {
            graph.yName = main->quantity;
            graph.yUnit = main->unit;
        }
        break;
    }
    return graph;
}

void AddRunsToReport(ReportContent& content, std::span<const Run> runs,
                     const VariedQuantity& quantity, RunsLaw law) {
    RunsGraph graph = RunsGraphOf(runs, quantity, law);
    DelimitedTable table(TableFormat::Tsv);
    WriteRunsResultsTable(runs, quantity, graph.fit, table);
    content.tables.push_back({"Results over runs", table.Take()});
    DelimitedTable fit(TableFormat::Tsv);
    WriteRunsFitTable(graph.fit, fit);
    content.tables.push_back(
        {"Fit: " + std::string(RunsFit::TitleOf(law)) +
             (graph.fit.problem.empty() ? std::string() : " (" + graph.fit.problem + ")"),
         fit.Take()});
    // Moved last, because the tables and the title above still read graph.fit.
    content.runsGraph = std::move(graph);
}

}  // namespace sonotime
