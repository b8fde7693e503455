#pragma once

#include <cstdint>

#include "AcquisitionSettings.h"
#include "Experiment.h"
#include "InputChannel.h"
#include "ProcessingMode.h"
#include "SettingNames.h"

namespace sonotime {

class MeasurementEngine;

// Everything that decided a run's tables, copied when the run starts: the
// acquisition settings and the detector's settings, so that the run can be shown,
// listed and analysed again from its sound exactly as it was measured.
struct RunSettings {
    std::int32_t sampleRate = AcquisitionSettings::DefaultSampleRate;  // frames per second
    std::int32_t decimation = AcquisitionSettings::DefaultDecimation;
    std::int32_t averages = AcquisitionSettings::DefaultAverages;
    ProcessingMode processingMode = ProcessingMode::Raw;
    InputChannel channel = InputChannel::Left;  // the one the gate is on
    double threshold = 0.0;
    double hysteresis = 0.0;
    double flagLength = 1.0;  // metres, the engine's `distance`
    bool invert = false;      // amplitude inverted
    bool pendulum = false;
    bool triggered = false;
    // Two gates: gate A on the left channel with the detector above, gate B on the right
    // with its own threshold and hysteresis (`channel` is then not used).
    bool twoGates = false;
    double gateDistance = DetectorSettings::DefaultGateDistance;  // metres, from A to B
    double thresholdB = 0.0;
    double hysteresisB = 0.0;
    // What the run measures and its parameters. Its flag length and gate distance are the
    // ones above (its own values of them are not used): Experiment() gives it whole.
    ExperimentSetup experiment;

    ExperimentSetup Experiment() const {
        ExperimentSetup whole = experiment;
        whole.flagLength.value = flagLength;
        whole.gateDistance.value = gateDistance;
        return whole;
    }

    // Reads the settings as a run starts with them, gate B's detector from `gateB` when
    // given; takes the engines' locks.
    static RunSettings From(const AcquisitionSettings& settings, const MeasurementEngine& engine,
                            const MeasurementEngine* gateB = nullptr);
    // Puts the settings back, as before a start or an analysis again, gate B's detector into
    // `gateB` when given and the run has two gates; takes the engines' locks.
    void ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine,
                 MeasurementEngine* gateB = nullptr) const;

    bool operator==(const RunSettings&) const = default;
};

}  // namespace sonotime
