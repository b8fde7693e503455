#include "MeasurementOptions.h"

namespace sonotime {

void MeasurementOptions::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const {
    settings.processingMode = mode;
    settings.decimation = decimation;
    settings.averages = averages;
    settings.amplitudeSign = invert ? -1.0 : 1.0;
    const auto lock = engine.Lock();
    engine.threshold = threshold;
    engine.hysteresis = hysteresis;
    engine.distance = flagLength;
    engine.SetPendulumMode(pendulum);
    engine.triggeredMode = triggered;
}

}  // namespace sonotime
