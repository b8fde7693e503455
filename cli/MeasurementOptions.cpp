#include "MeasurementOptions.h"

#include "RunSettings.h"

namespace sonotime {

void MeasurementOptions::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const {
    // The rate stays as the settings have it (a recording's own rate); everything
    // else comes from the options, and goes in through the one writer of a run's
    // settings.
    RunSettings run = RunSettings::From(settings, engine);
    run.channel = TwoGates() ? InputChannel::Left : channel.value_or(InputChannel::Left);
    run.processingMode = mode;
    run.decimation = decimation;
    run.averages = averages;
    run.invert = invert;
    run.threshold = threshold;
    run.hysteresis = hysteresis;
    run.flagLength = flagLength;
    run.pendulum = pendulum;
    run.triggered = triggered;
    run.clockPpm = clockPpm;
    run.clockPpmUncertainty = clockPpmUncertainty;
    run.ApplyTo(settings, engine);
    // How many passages the tables keep is the command line's own choice, not a run's setting.
    engine.KeepEveryPassage(allPassages);
}

void MeasurementOptions::ApplyToGateB(AcquisitionSettings& settings,
                                      MeasurementEngine& engine) const {
    MeasurementOptions gateB = *this;
    gateB.gates = 1;
    gateB.channel = InputChannel::Right;
    gateB.threshold = thresholdB.value_or(threshold);
    gateB.hysteresis = hysteresisB.value_or(hysteresis);
    gateB.ApplyTo(settings, engine);
}

ExperimentSetup MeasurementOptions::Setup() const {
    ExperimentSetup setup = experiment;
    setup.flagLength.value = flagLength;
    setup.pendulumLength.value = pendulumLength;
    setup.stripeSpacing.value = stripeSpacing;
    setup.gateDistance.value = gateDistance;
    return setup;
}

}  // namespace sonotime
