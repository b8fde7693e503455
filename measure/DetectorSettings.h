#pragma once

namespace sonotime {

// The level-crossing detector's settings a user chooses, as one value that an engine takes
// whole (MeasurementEngine::SetDetector), with their ranges and the values a first measurement
// starts with. The options dialog, the window's start-up and sonotime-cli all take them from
// here.
struct DetectorSettings {
    // The level, in the processed values' unit (raw samples run from -1 to 1, a Fourier
    // amplitude or an FM frequency in hertz up to half of the highest sample rate).
    static constexpr double MinThreshold = -1.0;
    static constexpr double MaxThreshold = 20000.0;
    static constexpr double DefaultThreshold = 0.1;

    // The half-width of the dead band around the threshold.
    static constexpr double MinHysteresis = 0.0;
    static constexpr double MaxHysteresis = 10000.0;
    static constexpr double DefaultHysteresis = 0.01;

    // The length of the flag that blocks the beam, in metres, from which speeds are computed.
    // Below a tenth of a millimetre nothing is a flag, and a flag longer than a lab bench is
    // a typing error.
    static constexpr double MinFlagLength = 1e-4;
    static constexpr double MaxFlagLength = 10.0;
    static constexpr double DefaultFlagLength = 0.022;

    // The distance from gate A to gate B, in metres, from which the speed between them is
    // computed. Two gates closer than a millimetre are one gate, and farther apart than a lab
    // bench a typing error.
    static constexpr double MinGateDistance = 1e-3;
    static constexpr double MaxGateDistance = 10.0;
    static constexpr double DefaultGateDistance = 0.5;

    double threshold = DefaultThreshold;    // the level of the detector
    double hysteresis = DefaultHysteresis;  // the half-width of the dead band around it
    double flagLength = DefaultFlagLength;  // metres, the engine's `distance`
    // Every other passage is skipped: a pendulum passes the gate twice a period.
    bool pendulum = false;
    // The detector stops once the captured window, started by the first high value, is full.
    bool triggered = false;

    bool operator==(const DetectorSettings&) const = default;
};

}  // namespace sonotime
