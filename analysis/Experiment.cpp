/*
 * Names the experiments and checks the parameters each one uses. One table ties every experiment
 * to its key and title and serves the lookups in both directions. Problem picks the parameters by
 * experiment and passes them through RangeProblem, which words the message; the first message that
 * is not empty is returned, so later parameters go unchecked until the earlier ones are in range.
 */
#include "Experiment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "GatePairing.h"

namespace sonotime {
namespace {

struct Names {
    Experiment experiment;
    std::string_view key;
    std::string_view title;
};
// KeyOf and TitleOf index this table with the enum's value, so its rows must stay in the order
// Experiment declares; a new experiment needs a row here and an entry in All.
constexpr std::array<Names, 5> ExperimentNames = {{
    {Experiment::Gate, "gate", "Gate"},
    {Experiment::Pendulum, "pendulum", "Pendulum"},
    {Experiment::PicketFence, "picket", "Picket fence"},
    {Experiment::Pulley, "pulley", "Pulley"},
    {Experiment::TwoGates, "two-gates", "Two gates"},
}};

// Stream formatting keeps six significant digits and drops trailing zeros, so 100.0 reads "100" in
// a message, where std::to_string would give "100.000000".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A length, spacing or radius: more than 0, at most `max`, and an uncertainty that is not
// negative.
std::string RangeProblem(const char* name, const Measured& quantity, double min, double max,
                         const char* unit, bool minIncluded = false) {
    const bool aboveMin = minIncluded ? quantity.value >= min : quantity.value > min;
    // Negating the whole condition makes NaN fail too, since every comparison with it is false.
    if (!(aboveMin && quantity.value <= max)) {
        return std::string("the ") + name + " must be " +
               (minIncluded ? "at least " : "more than ") + Number(min) + " " + unit +
               " and at most " + Number(max) + " " + unit + ", not " + Number(quantity.value);
    }
    if (!(quantity.uncertainty >= 0.0) || !std::isfinite(quantity.uncertainty)) {
        return std::string("the uncertainty of the ") + name + " must be 0 or more, not " +
               Number(quantity.uncertainty);
    }
    return {};
}

}  // namespace

std::string_view ExperimentSetup::KeyOf(Experiment experiment) {
    return ExperimentNames[static_cast<std::size_t>(experiment)].key;
}

std::string_view ExperimentSetup::TitleOf(Experiment experiment) {
    return ExperimentNames[static_cast<std::size_t>(experiment)].title;
}

// The match is exact, case included: "gate" is found, "Gate" gives nothing.
std::optional<Experiment> ExperimentSetup::Keyed(std::string_view key) {
    for (const Names& names : ExperimentNames) {
        if (names.key == key) {
            return names.experiment;
        }
    }
    return std::nullopt;
}

const std::vector<Experiment>& ExperimentSetup::All() {
    static const std::vector<Experiment> all = {Experiment::Gate, Experiment::Pendulum,
                                                Experiment::PicketFence, Experiment::Pulley,
                                                Experiment::TwoGates};
    return all;
}

Experiment ExperimentSetup::ForGates(bool twoGates) const {
    if (twoGates) {
        return Experiment::TwoGates;
    }
    // Only the return value changes; `experiment` keeps the user's choice.
    return experiment == Experiment::TwoGates ? Experiment::Gate : experiment;
}

std::string ExperimentSetup::Problem() const {
    switch (experiment) {
        case Experiment::Gate:
            return RangeProblem("flag length", flagLength, DetectorSettings::MinFlagLength,
                                DetectorSettings::MaxFlagLength, "m", true);
        case Experiment::Pendulum:
            // A length never entered is still 0 and is refused here, as the minimum is excluded.
            // The amplitude is optional, so without one the empty problem is returned before it is
            // dereferenced.
            if (std::string problem =
                    RangeProblem("pendulum length", pendulumLength, 0.0, MaxPendulumLength, "m");
                !problem.empty() || !amplitude) {
                return problem;
            }
            return RangeProblem("amplitude", *amplitude, 0.0, MaxAmplitude, "degrees");
        case Experiment::PicketFence:
            return RangeProblem("stripe spacing", stripeSpacing, 0.0, MaxStripeSpacing, "m");
        case Experiment::Pulley:
            // Spokes are a plain count without an uncertainty, so they are checked apart from
            // RangeProblem.
            if (spokes < 1 || spokes > MaxSpokes) {
                return "the number of spokes must be from 1 to " + std::to_string(MaxSpokes) +
                       ", not " + std::to_string(spokes);
            }
            return RangeProblem("pulley radius", pulleyRadius, 0.0, MaxPulleyRadius, "m");
        case Experiment::TwoGates:
            if (std::string problem = GatePairing::CheckGateDistance(gateDistance.value);
                !problem.empty()) {
                return problem;
            }
            // The distance's uncertainty is checked here, as the call above receives only the
            // value.
            if (std::string problem =
                    RangeProblem("gate distance", gateDistance, DetectorSettings::MinGateDistance,
                                 DetectorSettings::MaxGateDistance, "m", true);
                !problem.empty()) {
                return problem;
            }
            return RangeProblem("flag length", flagLength, DetectorSettings::MinFlagLength,
                                DetectorSettings::MaxFlagLength, "m", true);
    }
    return {};
}

}  // namespace sonotime
