#pragma once

#include <cstdint>
#include <string>

#include "AcquisitionSettings.h"
#include "GatePairing.h"
#include "GatePassages.h"
#include "MeasurementEngine.h"

namespace sonotime {

struct MeasurementOptions;

// A measurement's gates as sonotime-cli runs them: gate A's engine alone for one gate, or with
// --gates 2 gate A on the left channel and gate B on the right, each engine with its own
// threshold and hysteresis, and the log of both gates' passages that the session fills after
// every buffer, from which the pairs are computed at the end.
struct TwoGateMeasurement {
    MeasurementEngine engineA{1000};
    MeasurementEngine engineB{1000};
    AcquisitionSettings settings;  // the run's, with gate A's detector in engineA
    GatePassages passages;

    // The settings and both engines as the options say, at `sampleRate`.
    void Configure(const MeasurementOptions& options, std::int32_t sampleRate);
    // Empty, or why the pairs cannot be trusted (passages missed, the log full).
    std::string Problem() const;
    GatePairing Pairing(const MeasurementOptions& options) const;
};

}  // namespace sonotime
