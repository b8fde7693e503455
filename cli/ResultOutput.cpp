#include "ResultOutput.h"

#include "CliUsage.h"
#include "CrossingTables.h"
#include "MeasurementEngine.h"
#include "MeasurementOptions.h"
#include "ResultsText.h"
#include "TableText.h"

namespace sonotime {

std::string CheckResultOptions(const MeasurementOptions& options) {
    if (options.pendulumLength > 0 && options.results != ResultTable::Statistics) {
        return "--pendulum-length needs --table stats";
    }
    if (options.stripeSpacing > 0 && options.results != ResultTable::PicketFence) {
        return "--stripe-spacing needs --table picket";
    }
    if (options.results == ResultTable::PicketFence && !(options.stripeSpacing > 0)) {
        return "--table picket needs --stripe-spacing, the metres from stripe to stripe";
    }
    return {};
}

void WarnOfDroppedPassages(const MeasurementEngine& engine, std::FILE* err) {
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

int PrintResults(const MeasurementEngine& engine, const MeasurementOptions& options, std::FILE* out,
                 std::FILE* err) {
    std::string text;
    switch (options.results) {
        case ResultTable::None:
            text = BuildTableText(engine, options.table, options.format,
                                  options.mode == ProcessingMode::FmDemodulation);
            break;
        case ResultTable::Statistics:
            text = BuildStatisticsTable(
                CrossingTables::ReadFrom(engine),
                options.pendulumLength > 0 ? std::optional(options.pendulumLength) : std::nullopt,
                options.format);
            break;
        case ResultTable::PicketFence:
            text = BuildPicketTable(CrossingTables::ReadFrom(engine), options.stripeSpacing,
                                    options.format);
            break;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace sonotime
