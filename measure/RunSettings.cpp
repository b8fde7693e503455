/*
 * Converts between one plain settings value and the live capture settings and engines that a run
 * works with. From gathers the value and ApplyTo puts it back, both passing each gate's detector
 * through Detector and TakeDetector, so the mapping of fields stays in one place.
 */
#include "RunSettings.h"

#include "MeasurementEngine.h"

namespace sonotime {

RunSettings RunSettings::Defaults() {
    RunSettings run;
    const DetectorSettings detector;
    // The members' own initial thresholds are zero; a default DetectorSettings replaces them for
    // both gates.
    run.TakeDetector(detector, Gate::A);
    run.TakeDetector(detector, Gate::B);
    return run;
}

DetectorSettings RunSettings::Detector(Gate gate) const {
    DetectorSettings detector;
    detector.threshold = gate == Gate::B ? thresholdB : threshold;
    detector.hysteresis = gate == Gate::B ? hysteresisB : hysteresis;
    detector.flagLength = flagLength;
    detector.pendulum = pendulum;
    detector.triggered = triggered;
    return detector;
}

void RunSettings::TakeDetector(const DetectorSettings& detector, Gate gate) {
    if (gate == Gate::B) {
        thresholdB = detector.threshold;
        hysteresisB = detector.hysteresis;
        // Returning here keeps gate B from overwriting the flag length, pendulum and trigger that
        // both gates share.
        return;
    }
    threshold = detector.threshold;
    hysteresis = detector.hysteresis;
    flagLength = detector.flagLength;
    pendulum = detector.pendulum;
    triggered = detector.triggered;
}

RunSettings RunSettings::From(const AcquisitionSettings& settings, const MeasurementEngine& engine,
                              const MeasurementEngine* gateB) {
    RunSettings run;
    static_cast<CaptureSettings&>(run) = settings;
    // Only the sign survives: -0.5 is stored as inverted and ApplyTo writes back -1.0.
    run.invert = settings.amplitudeSign.load() < 0.0;
    run.gateDistance = settings.gateDistance;
    if (gateB != nullptr) {
        // This lock ends with the block, before the other engine's is taken, so the two are never
        // held together here.
        const auto lockB = gateB->Lock();
        run.TakeDetector(gateB->Detector(), Gate::B);
    }
    const auto lock = engine.Lock();
    run.TakeDetector(engine.Detector());
    return run;
}

void RunSettings::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine,
                          MeasurementEngine* gateB) const {
    static_cast<CaptureSettings&>(settings) = *this;
    settings.amplitudeSign = AmplitudeSign();
    settings.gateDistance = gateDistance;
    {
        const auto lock = engine.Lock();
        engine.SetDetector(Detector());
    }
    if (gateB != nullptr && twoGates) {
        const auto lock = gateB->Lock();
        gateB->SetDetector(Detector(Gate::B));
    }
}

RunSettings RunSettings::OneGate(InputChannel oneChannel) const {
    // Detector fields and gate distance keep their initial values, so gates differing only in
    // those compare equal.
    RunSettings gate;
    static_cast<CaptureSettings&>(gate) = static_cast<const CaptureSettings&>(*this);
    gate.twoGates = false;
    gate.channel = oneChannel;
    gate.invert = invert;
    return gate;
}

}  // namespace sonotime
