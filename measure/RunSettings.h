#pragma once

#include "AcquisitionSettings.h"
#include "CaptureSettings.h"
#include "DetectorSettings.h"
#include "SettingNames.h"

namespace sonotime {

class MeasurementEngine;

// Everything that decides a run's tables, as one value: how its sound is captured and reduced,
// the detectors' settings and the gates. The window's current settings are one, which the
// options dialog edits as a copy; every run keeps the one it was measured with, so that it can
// be shown, listed, saved and analysed again from its sound exactly as it was measured; the
// command line makes one from its options.
struct RunSettings : CaptureSettings {
    // Whose detector: the one gate's (gate A's), or gate B's.
    enum class Gate { A, B };

    double threshold = 0.0;
    double hysteresis = 0.0;
    double flagLength = 1.0;  // metres, the engine's `distance`
    bool invert = false;      // amplitude inverted
    bool pendulum = false;
    bool triggered = false;
    // With two gates: gate A on the left channel with the detector above, gate B on the right
    // with its own threshold and hysteresis and the same flag length, pendulum and trigger.
    double gateDistance = DetectorSettings::DefaultGateDistance;  // metres, from A to B
    double thresholdB = 0.0;
    double hysteresisB = 0.0;

    // The settings a first measurement starts with.
    static RunSettings Defaults();
    // The detector of `gate`, as an engine takes it.
    DetectorSettings Detector(Gate gate = Gate::A) const;
    // Takes `detector` as the detector of `gate` (gate B takes only its band).
    void TakeDetector(const DetectorSettings& detector, Gate gate = Gate::A);
    double AmplitudeSign() const { return invert ? -1.0 : 1.0; }
    // The reduction of one gate of these settings on `channel`: the same capture and sign, one
    // gate.
    RunSettings OneGate(InputChannel channel) const;

    // Reads the settings as a run starts with them, gate B's detector from `gateB` when
    // given; takes the engines' locks.
    static RunSettings From(const AcquisitionSettings& settings, const MeasurementEngine& engine,
                            const MeasurementEngine* gateB = nullptr);
    // Puts the settings into the capture path and the engines, as before a start or an analysis
    // again, gate B's detector into `gateB` when given and the run has two gates; takes the
    // engines' locks.
    void ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine,
                 MeasurementEngine* gateB = nullptr) const;

    bool operator==(const RunSettings&) const = default;
};

}  // namespace sonotime
