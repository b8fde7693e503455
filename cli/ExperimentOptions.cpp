/*
 * Defines the command line options of an experiment, fills in what they imply and refuses
 * combinations that do not fit. Control runs in three steps: CLI11 writes into the request while
 * parsing, ApplyExperimentDefaults adjusts what was not written, and CheckExperimentOptions judges
 * the outcome. Validators limit single values during parsing, which lets the callbacks dereference
 * their parsed results untested. Rules that span several options wait for the last step, when the
 * defaults are settled.
 */
#include "ExperimentOptions.h"

#include "CliCommandLine.h"
#include "OptionChecks.h"

namespace sonotime {
namespace {

const char* const ExperimentGroup = "Experiment (its results: --table results)";

// Gives both the help's list of names and the accepted values, so an experiment added to All()
// appears in both.
std::vector<std::string> ExperimentKeys() {
    std::vector<std::string> keys;
    for (const Experiment experiment : ExperimentSetup::All()) {
        keys.emplace_back(ExperimentSetup::KeyOf(experiment));
    }
    return keys;
}

// --NAME-uncertainty: the standard uncertainty of the parameter --NAME, in its unit.
void AddUncertainty(CLI::App& command, const std::string& name, const char* unit,
                    double& uncertainty) {
    // CLI11 keeps a reference to `uncertainty` and writes it during parsing, so it must be a field
    // that outlives this call, not a local.
    command
        .add_option("--" + name + "-uncertainty", uncertainty,
                    std::string("standard uncertainty of --") + name + ", " + unit + ", >= 0")
        ->type_name("U")
        ->check(NumberFrom(0.0, 1e6, std::string("a number of ") + unit))
        ->group(ExperimentGroup);
}

}  // namespace

void AddExperimentOptions(CLI::App& command, CliRequest& request) {
    MeasurementOptions& options = request.options;
    ExperimentSetup& setup = options.experiment;
    // The check runs before the callback, so Keyed() is only asked for keys that ExperimentKeys()
    // listed.
    command
        .add_option_function<std::string>(
            "--experiment",
            [&setup](const std::string& key) { setup.experiment = *ExperimentSetup::Keyed(key); },
            "what the run measures (default gate); prints its\n"
            "results with their uncertainty unless --table says\n"
            "otherwise; pendulum records every other passage")
        ->type_name(JoinNames(ExperimentKeys(), "|"))
        ->check(OneOf(ExperimentKeys()))
        ->group(ExperimentGroup);
    AddUncertainty(command, "flag-length", "metres", setup.flagLength.uncertainty);
    AddUncertainty(command, "pendulum-length", "metres", setup.pendulumLength.uncertainty);
    command
        .add_option_function<double>(
            "--amplitude",
            [&setup](double degrees) {
                // Value and uncertainty share one optional, so each of the two callbacks keeps the
                // half the other may have set. With 10 degrees and an uncertainty of 0.5 the
                // result is {10, 0.5} whichever runs first.
                const double uncertainty = setup.amplitude ? setup.amplitude->uncertainty : 0.0;
                setup.amplitude = Measured{degrees, uncertainty};
            },
            "pendulum: the swing's amplitude in degrees, which\n"
            "corrects the period for its size (default: small)")
        ->type_name("DEG")
        ->check(PositiveNumberUpTo(ExperimentSetup::MaxAmplitude, "a number of degrees"))
        ->group(ExperimentGroup);
    command
        .add_option_function<double>(
            "--amplitude-uncertainty",
            [&setup](double degrees) {
                // An uncertainty above 0 without --amplitude leaves the value at 0, which
                // CheckExperimentOptions reads as a missing amplitude and refuses.
                setup.amplitude = Measured{setup.amplitude ? setup.amplitude->value : 0.0, degrees};
            },
            "standard uncertainty of --amplitude, degrees, >= 0")
        ->type_name("U")
        ->check(NumberFrom(0.0, ExperimentSetup::MaxAmplitude, "a number of degrees"))
        ->group(ExperimentGroup);
    AddUncertainty(command, "stripe-spacing", "metres", setup.stripeSpacing.uncertainty);
    command
        .add_option("--spokes", setup.spokes,
                    "pulley: the spokes that pass the beam in a turn, 1 to " +
                        std::to_string(ExperimentSetup::MaxSpokes))
        ->type_name("N")
        ->check(IntegerFrom(1, ExperimentSetup::MaxSpokes))
        ->group(ExperimentGroup);
    command
        .add_option("--pulley-radius", setup.pulleyRadius.value,
                    "pulley: metres from the axle to where the string\n"
                    "runs, > 0 and at most " +
                        NumberText(ExperimentSetup::MaxPulleyRadius))
        ->type_name("R")
        ->check(PositiveNumberUpTo(ExperimentSetup::MaxPulleyRadius, "a number of metres"))
        ->group(ExperimentGroup);
    AddUncertainty(command, "pulley-radius", "metres", setup.pulleyRadius.uncertainty);
    AddUncertainty(command, "gate-distance", "metres", setup.gateDistance.uncertainty);
    command
        .add_option_function<std::string>(
            "--exclude",
            [&options](const std::string& text) { options.leftOut = *LeftOutPassages::Read(text); },
            "leave these passages (the N column's numbers; the\n"
            "gates table's rows with two gates) out of the results")
        ->type_name("N,N,...")
        ->check(CLI::Validator(
            [](std::string& text) {
                // CLI11 takes an empty result as acceptance and any other text as the error. The
                // list is parsed here just to test it and again in the callback, which can then
                // dereference Read()'s result.
                return !text.empty() && LeftOutPassages::Read(text)
                           ? std::string()
                           : "must be passage numbers from 0 separated by commas, not '" + text +
                                 "'";
            },
            ""))
        ->group(ExperimentGroup);
}

void ApplyExperimentDefaults(MeasurementOptions& options, const std::set<std::string>& given) {
    const Experiment experiment = options.experiment.experiment;
    // `given` tells a written option from a default of the same value. With --experiment pendulum
    // --table runs, for instance, the table stays as asked while the pendulum setting is still
    // turned on.
    if (given.contains("--experiment")) {
        if (!given.contains("--table")) {
            options.results = ResultTable::Experiment;
        }
        if (experiment == Experiment::Pendulum && !given.contains("--pendulum")) {
            options.pendulum = true;
        }
        if (experiment == Experiment::TwoGates && !given.contains("--gates")) {
            options.gates = 2;
        }
    }
    // The results of two gates are their pairs'.
    if (options.TwoGates() && experiment == Experiment::Gate) {
        // This applies even when --experiment was not written: --gates 2 alone turns Gate into
        // TwoGates but leaves the choice of table as it was. Any other experiment is kept, for
        // CheckExperimentOptions to refuse.
        options.experiment.experiment = Experiment::TwoGates;
    }
}

// Returns the first problem found, so the order of the checks decides which message the user sees.
// It expects ApplyExperimentDefaults to have run: before that, a plain --gates 2 would still count
// as Gate and be refused.
std::string CheckExperimentOptions(const MeasurementOptions& options) {
    // Setup() copies the lengths from the options beside their uncertainties; options.experiment
    // alone does not hold those values.
    const ExperimentSetup setup = options.Setup();
    const Experiment experiment = setup.experiment;
    const bool results = options.results == ResultTable::Experiment;
    struct Uncertainty {
        const char* name;
        double uncertainty;
        bool parameterGiven;
    };
    const Uncertainty uncertainties[] = {
        {"--pendulum-length", setup.pendulumLength.uncertainty, setup.pendulumLength.value > 0},
        {"--stripe-spacing", setup.stripeSpacing.uncertainty, setup.stripeSpacing.value > 0},
        {"--pulley-radius", setup.pulleyRadius.uncertainty, setup.pulleyRadius.value > 0},
        {"--gate-distance", setup.gateDistance.uncertainty, setup.gateDistance.value > 0},
        {"--amplitude", setup.amplitude ? setup.amplitude->uncertainty : 0.0,
         setup.amplitude && setup.amplitude->value > 0},
    };
    for (const Uncertainty& entry : uncertainties) {
        // A parameter counts as given when its value is above 0. An uncertainty of 0.001 for the
        // stripe spacing without the spacing itself yields "--stripe-spacing-uncertainty needs
        // --stripe-spacing".
        if (entry.uncertainty > 0 && !entry.parameterGiven) {
            return std::string(entry.name) + "-uncertainty needs " + entry.name;
        }
    }
    if (!options.leftOut.Empty() && !results) {
        return "--exclude needs --table results";
    }
    if (setup.amplitude && experiment != Experiment::Pendulum) {
        return "--amplitude needs --experiment pendulum";
    }
    // When both pulley options are present, the message names --spokes.
    if ((setup.spokes > 0 || setup.pulleyRadius.value > 0) && experiment != Experiment::Pulley) {
        return std::string(setup.spokes > 0 ? "--spokes" : "--pulley-radius") +
               " needs --experiment pulley";
    }
    // The defaults set two gates for this experiment, so this is met when --gates was written with
    // another number.
    if (experiment == Experiment::TwoGates && !options.TwoGates()) {
        return "--experiment two-gates needs --gates 2";
    }
    // Gate cannot get here with two gates, since the defaults made it TwoGates; what remains is a
    // one-gate experiment such as pendulum combined with --gates 2.
    if (options.TwoGates() && experiment != Experiment::TwoGates) {
        return "--experiment " + std::string(ExperimentSetup::KeyOf(experiment)) +
               " needs one gate";
    }
    // The parameters below are demanded only for the results table. A pendulum run that prints
    // another table needs no length, and its setup is not put through Problem().
    if (!results) {
        return {};
    }
    switch (experiment) {
        case Experiment::Pendulum:
            // Written as a negated comparison, the test also refuses a value that is not a number,
            // which `<= 0` would let through.
            if (!(setup.pendulumLength.value > 0)) {
                return "--experiment pendulum needs --pendulum-length, the metres from the pivot "
                       "to the bob's centre";
            }
            break;
        case Experiment::PicketFence:
            if (!(setup.stripeSpacing.value > 0)) {
                return "--experiment picket needs --stripe-spacing, the metres from stripe to "
                       "stripe";
            }
            break;
        case Experiment::Pulley:
            if (setup.spokes < 1 || !(setup.pulleyRadius.value > 0)) {
                return "--experiment pulley needs --spokes and --pulley-radius";
            }
            break;
        // These two demand no parameter of their own here and go straight on to Problem().
        case Experiment::Gate:
        case Experiment::TwoGates:
            break;
    }
    return setup.Problem();
}

}  // namespace sonotime
