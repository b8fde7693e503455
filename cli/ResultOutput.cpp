/*
 * Checks the result options that depend on one another and writes the finished tables. The check
 * returns the first problem it meets, so the order of its tests decides which message the user
 * sees. The two functions that print results only pick a table builder; both hand the text to
 * PrintTable, which turns a failed write into the exit code. They rely on the check having turned
 * away combinations they have no table for.
 */
#include "ResultOutput.h"

#include "CliUsage.h"
#include "CrossingTables.h"
#include "ExperimentOptions.h"
#include "MeasurementEngine.h"
#include "MeasurementOptions.h"
#include "ResultsText.h"
#include "TableText.h"

namespace sonotime {

std::string CheckResultOptions(const MeasurementOptions& options) {
    const Experiment experiment = options.experiment.experiment;
    const bool results = options.results == ResultTable::Experiment;
    // A length of 0 means none was given. When the experiment's results were already asked for,
    // the message names the experiment as what is missing, otherwise the table.
    if (options.pendulumLength > 0 && options.results != ResultTable::Statistics &&
        !(results && experiment == Experiment::Pendulum)) {
        return results ? "--pendulum-length needs --experiment pendulum"
                       : "--pendulum-length needs --table stats";
    }
    if (options.stripeSpacing > 0 && options.results != ResultTable::PicketFence &&
        !(results && experiment == Experiment::PicketFence)) {
        return results ? "--stripe-spacing needs --experiment picket"
                       : "--stripe-spacing needs --table picket";
    }
    // Before the experiment's checks, which would otherwise find the distance not given out of
    // range ("not 0").
    if (options.TwoGates() && !(options.gateDistance > 0)) {
        return "--gates 2 needs --gate-distance, the metres from gate A to gate B";
    }
    if (const std::string problem = CheckExperimentOptions(options); !problem.empty()) {
        return problem;
    }
    // Written as a negated comparison so that a NaN is refused along with 0 and negative spacings.
    if (options.results == ResultTable::PicketFence && !(options.stripeSpacing > 0)) {
        return "--table picket needs --stripe-spacing, the metres from stripe to stripe";
    }
    // Options that only mean something with a second gate are refused here rather than ignored.
    // This branch always returns, so the tests after it deal with two gates only.
    if (!options.TwoGates()) {
        if (options.results == ResultTable::Gates) {
            return "--table gates needs --gates 2";
        }
        if (options.gateDistance > 0) {
            return "--gate-distance needs --gates 2";
        }
        if (options.thresholdB || options.hysteresisB) {
            // When both options were given, only the threshold is named.
            return std::string(options.thresholdB ? "--threshold-b" : "--hysteresis-b") +
                   " needs --gates 2";
        }
        return {};
    }
    if (options.channel) {
        return "--channel chooses one gate's channel; with --gates 2 gate A is on the left and "
               "gate B on the right";
    }
    // This turns away the plain layouts, where no result table is chosen, and the picket table.
    if (options.results != ResultTable::Gates && options.results != ResultTable::Statistics &&
        !results) {
        return "with --gates 2 the tables are gates, stats and results";
    }
    // The first test accepts a length with the statistics table whatever the number of gates, so
    // two gates with a length have to be caught here.
    if (options.pendulumLength > 0) {
        return "--pendulum-length needs one gate";
    }
    return {};
}

void WarnOfDroppedPassages(const MeasurementEngine& engine, std::FILE* err) {
    // The lock is held until the function returns, so the count and the engine's setting are read
    // from the same state.
    const auto lock = engine.Lock();
    const long long dropped = engine.droppedPassages;
    if (dropped == 0 || engine.KeepsEveryPassage()) {
        return;
    }
    std::fprintf(err,
                 "%s: warning: %lld earlier %s fell out of the tables, which keep the newest %d "
                 "passages; --all-passages keeps every passage\n",
                 CliName, dropped, dropped == 1 ? "passage" : "passages",
                 MeasurementEngine::MaxCrossings);
}

int PrintTable(const std::string& text, std::FILE* out, std::FILE* err) {
    std::fwrite(text.data(), 1, text.size(), out);
    // Output is buffered, so an error such as a full disk may show only when the buffer is written
    // out. Flushing here lets it still change the exit code.
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

int PrintResults(const MeasurementEngine& engine, const MeasurementOptions& options, std::FILE* out,
                 std::FILE* err) {
    std::string text;
    switch (options.results) {
        case ResultTable::None:
            text = BuildTableText(engine, options.table, options.format,
                                  options.mode == ProcessingMode::FmDemodulation);
            break;
        case ResultTable::Statistics:
            // A length of 0 is passed on as no value, so the builder need not know that 0 stands
            // for not given.
            text = BuildStatisticsTable(
                CrossingTables::ReadFrom(engine),
                options.pendulumLength > 0 ? std::optional(options.pendulumLength) : std::nullopt,
                options.format);
            break;
        case ResultTable::PicketFence:
            text = BuildPicketTable(CrossingTables::ReadFrom(engine), options.stripeSpacing,
                                    options.format);
            break;
        case ResultTable::Gates:
        case ResultTable::Experiment:
            // Refused on the command line: one gate has no pairs; the experiment's results
            // are printed with their crossings' uncertainties (PrintExperimentResults).
            break;
    }
    // For the two kinds without a builder here the text is still empty, so nothing is written and
    // the result is 0 unless the flush fails.
    return PrintTable(text, out, err);
}

int PrintGateResults(const GatePairing& pairing, const MeasurementOptions& options, std::FILE* out,
                     std::FILE* err) {
    // Every kind but the statistics gets the gates table, so the caller must deal with the
    // experiment's results before coming here.
    return PrintTable(options.results == ResultTable::Statistics
                          ? BuildGateStatisticsTable(pairing, options.format)
                          : BuildGatesTableText(pairing, options.format),
                      out, err);
}

}  // namespace sonotime
