#include "MeasurementOptions.h"

#include "RunSettings.h"

namespace sonotime {

void MeasurementOptions::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const {
    // The rate and the channel stay as the settings have them (a recording's own
    // rate, the channel chosen); everything else comes from the options, and goes
    // in through the one writer of a run's settings.
    RunSettings run = RunSettings::From(settings, engine);
    run.processingMode = mode;
    run.decimation = decimation;
    run.averages = averages;
    run.invert = invert;
    run.threshold = threshold;
    run.hysteresis = hysteresis;
    run.flagLength = flagLength;
    run.pendulum = pendulum;
    run.triggered = triggered;
    run.ApplyTo(settings, engine);
    // How many passages the tables keep is the command line's own choice, not a run's setting.
    engine.KeepEveryPassage(allPassages);
}

}  // namespace sonotime
