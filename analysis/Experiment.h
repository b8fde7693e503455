#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DetectorSettings.h"

namespace sonotime {

// What a run measures, which decides the results computed from its crossings. Gate is the plain
// light gate: dark times, intervals and speeds.
enum class Experiment { Gate, Pendulum, PicketFence, Pulley, TwoGates };

// An entered quantity with its standard uncertainty, both in the quantity's unit; an
// uncertainty of 0 means none was given.
struct Measured {
    double value = 0.0;
    double uncertainty = 0.0;
    bool operator==(const Measured&) const = default;
};

// An experiment and the parameters it needs, each with its uncertainty. Parameters an
// experiment does not use are ignored. Lengths are in metres, the amplitude in degrees.
struct ExperimentSetup {
    Experiment experiment = Experiment::Gate;
    // Gate, two gates: the flag that blocks the beam, for speeds.
    Measured flagLength{DetectorSettings::DefaultFlagLength, 0.0};
    // Pendulum: pivot to the bob's centre; the amplitude, when given, corrects the period for
    // the finite swing.
    Measured pendulumLength;
    std::optional<Measured> amplitude;
    // Picket fence: leading edge to leading edge of the stripes.
    Measured stripeSpacing;
    // Pulley: the spokes that pass the beam in one turn, and the radius the string runs at.
    int spokes = 0;
    Measured pulleyRadius;
    // Two gates: from gate A to gate B.
    Measured gateDistance;
    bool operator==(const ExperimentSetup&) const = default;

    // Limits beyond which a parameter is a typing error rather than an experiment.
    static constexpr double MaxPendulumLength = 100.0;
    static constexpr double MaxStripeSpacing = 1.0;
    static constexpr double MaxPulleyRadius = 1.0;
    static constexpr int MaxSpokes = 360;
    static constexpr double MaxAmplitude = 90.0;  // degrees

    // The name the command line and the document use ("gate", "pendulum", "picket", "pulley",
    // "two-gates") and the one a user reads ("Gate", "Pendulum", ...).
    static std::string_view KeyOf(Experiment experiment);
    static std::string_view TitleOf(Experiment experiment);
    static std::optional<Experiment> Keyed(std::string_view key);
    static const std::vector<Experiment>& All();

    // What a run with one or two gates measures of this choice: two gates measure the Two gates
    // experiment alone (a pendulum or a picket fence is timed at one gate), and one gate any
    // experiment but that one, a plain gate in its place.
    Experiment ForGates(bool twoGates) const;

    // Empty when every parameter the experiment uses is in range, otherwise why the first one
    // is not ("the pendulum length must be more than 0 m and at most 100 m, not -1").
    std::string Problem() const;
};

}  // namespace sonotime
