#include "RunResults.h"

#include <string>

#include "MainResult.h"

namespace sonotime {

ExperimentResults ExperimentResultsOf(const Run& run) {
    if (!run.settings.twoGates) {
        return ExperimentResults::Of(run.tables, run.Experiment(), run.leftOut, nullptr,
                                     run.settings.ClockUncertainty());
    }
    const GatePairing::Gate a{run.tables.entryTimes, run.tables.exitTimes};
    const GatePairing::Gate b{run.tablesB.entryTimes, run.tablesB.exitTimes};
    return ExperimentResults::OfPairs(
        GatePairing::From(a, b, run.settings.flagLength, run.settings.gateDistance), a, b,
        run.leftOut, nullptr, nullptr, run.Experiment(), run.settings.ClockUncertainty());
}

std::vector<RunPoint> RunPointsOf(std::span<const Run> runs) {
    std::vector<RunPoint> points;
    points.reserve(runs.size());
    for (const Run& run : runs) {
        points.push_back(
            RunPointOf(run.number, run.variedValue, run.leftOutOfGraph, ExperimentResultsOf(run)));
    }
    return points;
}

RunsFit RunsFitOf(std::span<const Run> runs, RunsLaw law, const VariedQuantity& quantity) {
    const Run* first = nullptr;
    for (const Run& run : runs) {
        if (run.leftOutOfGraph) {
            continue;
        }
        if (first == nullptr) {
            first = &run;
        } else if (run.experiment.experiment != first->experiment.experiment) {
            RunsFit fit;
            fit.law = law;
            fit.problem = "the runs are of different experiments (run " +
                          std::to_string(first->number) + ": " +
                          std::string(ExperimentSetup::TitleOf(first->experiment.experiment)) +
                          ", run " + std::to_string(run.number) + ": " +
                          std::string(ExperimentSetup::TitleOf(run.experiment.experiment)) +
                          "); leave out the runs of the others";
            return fit;
        }
    }
    const Experiment experiment =
        first != nullptr ? first->experiment.experiment : Experiment::Gate;
    return RunsFit::Of(RunPointsOf(runs), law, experiment, quantity.unit);
}

}  // namespace sonotime
