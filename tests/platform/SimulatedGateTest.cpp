#include "SimulatedGate.h"

#include <gtest/gtest.h>

#include <chrono>

#include "LiveMeasurement.h"
#include "SimulatedGateDevice.h"

namespace sonotime {
namespace {

using namespace std::chrono_literals;

TEST(SimulatedGateTest, EveryModeSeesEachPassageOnceThroughTheCapturePath) {
    const struct {
        ProcessingMode mode;
        bool invert;
        double threshold;
        double hysteresis;
    } cases[] = {
        {ProcessingMode::Raw, false, 0.1, 0.01},
        {ProcessingMode::Average, false, 0.1, 0.01},
        // The flag dims the carrier; inverted, a dim carrier reads high.
        {ProcessingMode::FourierAmplitude, true, 0.85, 0.02},
        // The gate's tone rises from 4000 to 6000 Hz while the beam is blocked.
        {ProcessingMode::FmDemodulation, false, 5000, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        MeasurementEngine engine(1000);
        AcquisitionSettings settings;
        settings.processingMode = c.mode;
        settings.amplitudeSign = c.invert ? -1.0 : 1.0;
        {
            const auto lock = engine.Lock();
            engine.threshold = c.threshold;
            engine.hysteresis = c.hysteresis;
            engine.distance = SimulatedGate::FlagLength;
        }
        SimulatedGateDevice device(settings, /*speed=*/5.0);
        LiveMeasurement live(engine, settings);
        ASSERT_TRUE(live.StartMeasurement(device, {}, 3 * 44100).Ok());
        ASSERT_TRUE(live.WaitUntilEnded(10s));
        live.StopMeasurement();

        const double seconds = live.FramesReduced() / 44100.0;
        const auto lock = engine.Lock();
        EXPECT_EQ(engine.fallingCount, SimulatedGate::CompletedPassages(seconds));
        ASSERT_GE(engine.fallingCount, 3);
        // Alternating intervals around half the period; the speed of the bob at
        // the gate is about 0.46 m/s.
        EXPECT_NEAR(engine.risingIntervals[0] + engine.risingIntervals[1], SimulatedGate::Period,
                    0.002);
        EXPECT_NEAR(engine.speeds[0], 0.46, 0.02);
    }
}

}  // namespace
}  // namespace sonotime
