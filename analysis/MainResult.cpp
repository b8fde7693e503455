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
    return results.Find(std::string(MainQuantityOf(results.experiment)));
}

RunPoint RunPointOf(int run, const std::optional<Measured>& value, bool leftOut,
                    const ExperimentResults& results) {
    RunPoint point{run, value, std::nullopt, std::nullopt, leftOut};
    const ExperimentResults::Result* main = MainResultOf(results);
    if (main != nullptr && main->value && std::isfinite(*main->value)) {
        point.result = main->value;
        if (main->uncertainty && std::isfinite(*main->uncertainty) && *main->uncertainty > 0.0) {
            point.resultUncertainty = main->uncertainty;
        }
    }
    return point;
}

}  // namespace sonotime
