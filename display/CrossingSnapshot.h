#pragma once

#include <array>

#include "MeasurementEngine.h"

namespace sonotime {

// A copy of the engine's crossing tables taken under its lock, so that a paint draws rows that
// agree with each other while the capture path goes on adding crossings. A speed or exit time
// that the engine could not determine is a NaN and stays one here.
struct CrossingSnapshot {
    std::array<double, MeasurementEngine::MaxCrossings> risingTimes{};
    std::array<double, MeasurementEngine::MaxCrossings> risingIntervals{};
    std::array<double, MeasurementEngine::MaxCrossings> speeds{};
    int risingCount = 0;
    int fallingCount = 0;

    // The caller holds the engine's lock.
    void CopyFrom(const MeasurementEngine& engine);
    // Whether both hold the same rows, bit for bit (a missing speed equals a missing speed).
    bool SameRows(const CrossingSnapshot& other) const;
};

// Room for the points of one crossing plot: the plots leave out values that are not finite.
struct CrossingPlotPoints {
    std::array<double, MeasurementEngine::MaxCrossings> x{};
    std::array<double, MeasurementEngine::MaxCrossings> y{};
};

}  // namespace sonotime
