/*
 * Copies the settings that shape a measurement out of the live acquisition settings and detector
 * engines into a plain value, and writes them back. From and ApplyTo mirror each other field by
 * field, so a setting added to one belongs in the other too. `experiment` passes through neither
 * of them.
 */
#include "RunSettings.h"

#include "MeasurementEngine.h"

namespace sonotime {

RunSettings RunSettings::From(const AcquisitionSettings& settings, const MeasurementEngine& engine,
                              const MeasurementEngine* gateB) {
    RunSettings run;
    run.sampleRate = settings.sampleRate;
    run.decimation = settings.decimation;
    run.averages = settings.averages;
    run.processingMode = settings.processingMode;
    run.channel = settings.channel;
    // Only the sign is kept: -2.5 gives true, and ApplyTo then writes back -1.0.
    run.invert = settings.amplitudeSign.load() < 0.0;
    run.twoGates = settings.twoGates;
    run.gateDistance = settings.gateDistance;
    // B's lock is released at the end of this block, before the other engine's is taken, so the
    // two are not held together.
    if (gateB != nullptr) {
        const auto lockB = gateB->Lock();
        run.thresholdB = gateB->threshold;
        run.hysteresisB = gateB->hysteresis;
    }
    const auto lock = engine.Lock();
    run.threshold = engine.threshold;
    run.hysteresis = engine.hysteresis;
    run.flagLength = engine.distance;
    run.pendulum = engine.PendulumMode();
    run.triggered = engine.triggeredMode;
    return run;
}

void RunSettings::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine,
                          MeasurementEngine* gateB) const {
    settings.sampleRate = sampleRate;
    settings.decimation = decimation;
    settings.averages = averages;
    settings.processingMode = processingMode;
    settings.channel = channel;
    settings.amplitudeSign = invert ? -1.0 : 1.0;
    settings.twoGates = twoGates;
    settings.gateDistance = gateDistance;
    // Flag length, pendulum and triggered mode are single values of the run, so both gates get the
    // same ones; only threshold and hysteresis differ.
    const auto apply = [this](MeasurementEngine& gate, double level, double band) {
        const auto lock = gate.Lock();
        gate.threshold = level;
        gate.hysteresis = band;
        gate.distance = flagLength;
        gate.SetPendulumMode(pendulum);
        gate.triggeredMode = triggered;
    };
    apply(engine, threshold, hysteresis);
    if (gateB != nullptr && twoGates) {
        apply(*gateB, thresholdB, hysteresisB);
    }
}

}  // namespace sonotime
