/*
 * Works out a run's results from its tables and fits a law over many runs. The functions build on
 * one another: RunsFitOf takes its points from RunPointsOf, which computes each run's results
 * through ExperimentResultsOf. They keep no state between calls, so each call computes afresh.
 */
#include "RunResults.h"

#include <string>

#include "MainResult.h"

namespace sonotime {

ExperimentResults ExperimentResultsOf(const Run& run) {
    if (!run.settings.twoGates) {
        return ExperimentResults::Of(run.tables, run.Experiment(), run.leftOut,
                                     run.CrossingUncertaintyA(), run.settings.ClockUncertainty());
    }
    // With two gates the crossings of A and B are paired first, by flag length and gate distance,
    // and the results are then taken from those pairs.
    const GatePairing::Gate a{run.tables.entryTimes, run.tables.exitTimes};
    const GatePairing::Gate b{run.tablesB.entryTimes, run.tablesB.exitTimes};
    return ExperimentResults::OfPairs(
        GatePairing::From(a, b, run.settings.flagLength, run.settings.gateDistance), a, b,
        run.leftOut, run.CrossingUncertaintyA(), run.CrossingUncertaintyB(), run.Experiment(),
        run.settings.ClockUncertainty());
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
    std::string mixed;
    for (const Run& run : runs) {
        if (run.leftOutOfGraph) {
            continue;
        }
        // The first run the graph takes sets the experiment the later ones are compared with. If
        // run 1 is left out and runs 2 and 3 differ, the message names 2 and 3; the loop ends
        // there, so a further differing run is not named.
        if (first == nullptr) {
            first = &run;
        } else if (run.experiment.experiment != first->experiment.experiment) {
            mixed = "the runs are of different experiments (run " + std::to_string(first->number) +
                    ": " + std::string(ExperimentSetup::TitleOf(first->experiment.experiment)) +
                    ", run " + std::to_string(run.number) + ": " +
                    std::string(ExperimentSetup::TitleOf(run.experiment.experiment)) +
                    "); leave out the runs of the others";
            break;
        }
    }
    // `first` is null when there are no runs or the graph leaves them all out; Experiment::Gate
    // then stands in.
    const Experiment experiment =
        first != nullptr ? first->experiment.experiment : Experiment::Gate;
    // Computed even when the experiments are mixed, because the refused fit below takes its list
    // of omitted runs from here.
    RunsFit fit = RunsFit::Of(RunPointsOf(runs), law, experiment, quantity.unit);
    if (mixed.empty()) {
        return fit;
    }
    // No fit, but each run the fit would pass by still says why.
    RunsFit refused;
    refused.law = law;
    refused.omitted = std::move(fit.omitted);
    refused.problem = std::move(mixed);
    return refused;
}

}  // namespace sonotime
