#pragma once

#include <cstdint>
#include <vector>

#include "AcquisitionSettings.h"
#include "CrossingSnapshot.h"
#include "EngineWindow.h"
#include "GatePairing.h"
#include "GatePassages.h"
#include "MeasurementEngine.h"
#include "ViewState.h"

namespace sonotime {

// What one paint reads from the engine, copied under its lock in one go so that the table, the
// chart and the plots agree, and then drawn without holding the lock. Its arrays are allocated
// once with it.
struct DisplaySnapshot {
    double recentMean = 0.0;
    double threshold = 0.0;
    double hysteresis = 0.0;
    ProcessingMode processingMode = ProcessingMode::Raw;
    EngineWindow chart;  // the chart's values and crossing marks
    CrossingSnapshot crossings;

    // A run with two gates: `engine` is gate A's; gate B's values, band and marks are here, and
    // the pairs of both gates' passages.
    struct SecondGate {
        bool shown = false;
        double threshold = 0.0;
        double hysteresis = 0.0;
        EngineWindow chart;
        GatePairing pairing;
        // Gate B's passages from the log, for the marks of a span of the run: entry k and exit k
        // belong to passage k, the newest may have no exit yet and a lost exit is NaN. Copied
        // with the pairs, only when the log has changed.
        std::vector<double> entryTimes;
        std::vector<double> exitTimes;
        bool pairingComplete = true;  // false: passages after the log's end are not paired
        std::int64_t pairedVersion = -1;
        double pairedFlagLength = 0.0;
        double pairedGateDistance = 0.0;
    };
    SecondGate gateB;

    // Copies what the view's display needs. Returns false, having copied nothing more, when the
    // history is empty. With `engineB` and `passages` of a two-gate run (the passages in use)
    // the chart and the level-crossing display show both gates; the pairs are computed again only
    // when the passages, the flag length or the gate distance have changed.
    bool Take(const MeasurementEngine& engine, const AcquisitionSettings& settings,
              const ViewState& view, const MeasurementEngine* engineB = nullptr,
              const GatePassages* passages = nullptr);
};

}  // namespace sonotime
