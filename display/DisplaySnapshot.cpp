#include "DisplaySnapshot.h"

namespace sonotime {

bool DisplaySnapshot::Take(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                           const ViewState& view) {
    processingMode = settings.processingMode;
    const auto lock = engine.Lock();
    const int fillCount = engine.fillCount;
    if (fillCount == 0) {
        return false;
    }
    switch (view.displayMode) {
        case DisplayMode::Meter:
            recentMean = engine.RecentMean(10);
            break;
        case DisplayMode::Chart:
            engine.GetHistoryWindow(fillCount, chart);
            break;
        case DisplayMode::LevelCrossing:
            threshold = engine.threshold;
            hysteresis = engine.hysteresis;
            // A triggered run shows its capture from the first value on.
            if (engine.triggeredMode) {
                engine.GetCapturedWindow(fillCount, chart);
            } else {
                engine.GetHistoryWindow(fillCount, chart);
            }
            crossings.CopyFrom(engine);
            break;
    }
    return true;
}

}  // namespace sonotime
