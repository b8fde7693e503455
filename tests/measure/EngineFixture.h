#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "MeasurementEngine.h"

namespace sonotime {

// An engine with the program's user defaults (threshold 0.1, hysteresis 0.01,
// flag 0.022 m) and a period of 1 ms, so that the k-th stored value has the time
// stamp k ms.
class EngineFixture : public ::testing::Test {
  protected:
    static constexpr double High = 0.2;
    static constexpr double Low = 0.0;
    static constexpr double Inside = 0.1;

    explicit EngineFixture(int capacity = 1000) : engine(capacity) {
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        engine.distance = 0.022;
        engine.SetSamplePeriod(0.001);
    }

    // Feeds the two values a reset discards, then `values`.
    void FeedAfterReset(std::initializer_list<double> values) {
        engine.AddValue(99.0);
        engine.AddValue(-99.0);
        Feed(values);
    }
    void Feed(std::initializer_list<double> values) {
        for (double v : values) {
            engine.AddValue(v);
        }
    }
    void Repeat(double value, int count) {
        for (int i = 0; i < count; ++i) {
            engine.AddValue(value);
        }
    }
    // One passage: `dark` high values, then `light` low values.
    void Passage(int dark = 5, int light = 5) {
        Repeat(High, dark);
        Repeat(Low, light);
    }

    MeasurementEngine engine;
};

}  // namespace sonotime
