/*
 * Sets up one or two engines from the options and, after the run, pairs the passages logged for
 * the two gates. Configure has to come before the run; Problem and Pairing read the log that the
 * run filled.
 */
#include "TwoGateMeasurement.h"

#include "MeasurementOptions.h"

namespace sonotime {

void TwoGateMeasurement::Configure(const MeasurementOptions& options, std::int32_t sampleRate) {
    settings.sampleRate = sampleRate;
    options.ApplyTo(settings, engineA);
    settings.twoGates = options.TwoGates();
    // With one gate, engineB and the gate distance are left as they were.
    if (options.TwoGates()) {
        settings.gateDistance = options.gateDistance;
        // Gate B is reduced as gate A is; only its detector is its own.
        AcquisitionSettings gateB;
        // This settings object lasts only for the block: what is kept of gate B's setup is what
        // the call puts into engineB.
        gateB.sampleRate = sampleRate;
        options.ApplyToGateB(gateB, engineB);
    }
}

std::string TwoGateMeasurement::Problem() const {
    if (passages.Complete()) {
        return {};
    }
    return "a gate found more than " + std::to_string(MeasurementEngine::MaxCrossings) +
           " passages in one buffer, or more than " + std::to_string(GatePassages::MaxPassages) +
           " in the run: later passages could not be paired with certainty and are left out";
}

GatePairing TwoGateMeasurement::Pairing(const MeasurementOptions& options) const {
    return GatePairing::From({passages.Entries(GatePassages::A), passages.Exits(GatePassages::A)},
                             {passages.Entries(GatePassages::B), passages.Exits(GatePassages::B)},
                             options.flagLength, options.gateDistance);
}

}  // namespace sonotime
