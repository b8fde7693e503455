/*
 * Works out the shown run's results with its own experiment, leftOut and clock uncertainty; the
 * null check must come before its settings are read.
 */
#include "ShownRun.h"

namespace sonotime {

std::optional<ExperimentResults> ResultsOf(const ShownRun& shown, const CrossingSnapshot& tables) {
    if (shown.run == nullptr || shown.run->settings.twoGates) {
        return std::nullopt;
    }
    return ExperimentResults::Of(CrossingTables::From(tables), shown.run->Experiment(),
                                 shown.run->leftOut, nullptr,
                                 shown.run->settings.ClockUncertainty());
}

}  // namespace sonotime
