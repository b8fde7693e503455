// The capture path and the user interface share the engine through its lock.
// Run under ThreadSanitizer, this test shows that no access escapes it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "FrameBuilder.h"
#include "MeasurementSession.h"

namespace sonotime {
namespace {

TEST(EngineLockTest, ReadersAndResetsNeverSeeAHalfUpdatedEngine) {
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    MeasurementSession session(engine, settings);
    session.Start();

    // Short passages, so the crossing tables fill and shift while being read.
    std::vector<int> left(4400);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = i % 10 < 5 ? 16000 : 0;
    }
    const auto frames = StereoFrames(left);

    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (int buffer = 0; buffer < 300; ++buffer) {
            session.ProcessBuffer(frames);
            if (buffer % 50 == 0) {
                settings.InvertAmplitude();
            }
        }
        done = true;
    });

    EngineWindow window;
    int reads = 0;
    while (!done) {
        auto lock = engine.Lock();
        engine.GetHistoryWindow(engine.fillCount, window);
        ASSERT_TRUE(engine.fallingCount == engine.risingCount ||
                    engine.fallingCount == engine.risingCount - 1);
        ASSERT_LE(window.markCount, engine.risingCount + engine.fallingCount);
        if (++reads % 7 == 0) {
            engine.Reset();
        }
        if (reads % 11 == 0) {
            engine.AutoThreshold();
            engine.threshold = 0.1;
            engine.SetPendulumMode(reads % 2 == 0);
        }
    }
    capture.join();
    EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace sonotime
