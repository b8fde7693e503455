/*
 * Reduces a run's computed results to the one point the fit over runs takes. RunPointOf asks
 * MainResultOf for the result, which looks it up by the name MainQuantityOf gives for the
 * experiment. A missing or non-finite result still yields a point, only without a result.
 */
#include "MainResult.h"

#include <cmath>
#include <string>

namespace sonotime {

std::string_view MainQuantityOf(Experiment experiment) {
    switch (experiment) {
        case Experiment::Gate:
            return "speed";
        case Experiment::Pendulum:
            return "period";
        case Experiment::PicketFence:
        case Experiment::Pulley:
            return "a";
        case Experiment::TwoGates:
            return "tAB";
    }
    return "speed";
}

const ExperimentResults::Result* MainResultOf(const ExperimentResults& results) {
    // A pendulum whose amplitude is given is plotted by the period of a small swing, which the
    // length's law holds for.
    if (results.experiment == Experiment::Pendulum) {
        // T0 is returned even when it holds no value; the swing's own period is then not put in
        // its place.
        if (const ExperimentResults::Result* small = results.Find("T0")) {
            return small;
        }
    }
    return results.Find(std::string(MainQuantityOf(results.experiment)));
}

RunPoint RunPointOf(int run, const std::optional<Measured>& value, bool leftOut,
                    const ExperimentResults& results) {
    RunPoint point{run, value, std::nullopt, std::nullopt, leftOut};
    const ExperimentResults::Result* main = MainResultOf(results);
    if (main != nullptr && main->value && std::isfinite(*main->value)) {
        point.result = main->value;
        // RunsFit::Of reads an empty uncertainty as 0 and then fits the whole series unweighted.
        if (main->uncertainty && std::isfinite(*main->uncertainty) && *main->uncertainty > 0.0) {
            point.resultUncertainty = main->uncertainty;
        }
    }
    return point;
}

}  // namespace sonotime
