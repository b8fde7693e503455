#pragma once

#include "AcquisitionSettings.h"
#include "CrossingSnapshot.h"
#include "EngineWindow.h"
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

    // Copies what the view's display needs. Returns false, having copied nothing more, when the
    // history is empty.
    bool Take(const MeasurementEngine& engine, const AcquisitionSettings& settings,
              const ViewState& view);
};

}  // namespace sonotime
