/*
 * Checks how the entry times of evenly spaced stripes become one velocity per interval, and the
 * line fitted through these velocities, whose slope is the acceleration.
 */
#include "PicketFence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sonotime {
namespace {

TEST(PicketFenceTest, UniformAccelerationGivesTheVelocityAtTheMiddleOfEachPair) {
    // Stripes 1 cm apart passing with v0 = 0.5 m/s and a = 2 m/s^2: stripe k
    // arrives when 0.5 t + t^2 = 0.01 k.
    const double spacing = 0.01;
    std::vector<double> entries;
    for (int k = 0; k < 12; ++k) {
        // The positive root, shifted by 1 s: stripe 6 gives (-0.5 + 0.7) / 2 = 0.1, so it arrives
        // at 1.1 s.
        entries.push_back(1.0 + (-0.5 + std::sqrt(0.25 + 4 * spacing * k)) / 2);
    }
    const PicketFence fence = PicketFence::From(entries, spacing);
    ASSERT_EQ(fence.rows.size(), 11u);
    for (const PicketFence::Row& row : fence.rows) {
        EXPECT_NEAR(row.velocity, 0.5 + 2 * (row.time - 1.0), 1e-9);
        EXPECT_NEAR(row.velocity * row.interval, spacing, 1e-15);
    }
    EXPECT_NEAR(*fence.fit.slope, 2.0, 1e-8);
    // The line is extended back to time 0, one second before the first stripe.
    EXPECT_NEAR(*fence.fit.intercept, 0.5 - 2.0, 1e-8);
    EXPECT_NEAR(*fence.fit.slopeError, 0.0, 1e-6);
}

TEST(PicketFenceTest, PairsWithoutAPositiveIntervalGiveNoRow) {
    // The steps are 0, 0.5 and -0.3 s; only the second gives a row, 0.01 / 0.5 = 0.02 m/s.
    const PicketFence fence = PicketFence::From(std::vector<double>{1.0, 1.0, 1.5, 1.2}, 0.01);
    ASSERT_EQ(fence.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(fence.rows[0].velocity, 0.02);
    EXPECT_FALSE(fence.fit.slope);
    EXPECT_TRUE(PicketFence::From({}, 0.01).rows.empty());
}

}  // namespace
}  // namespace sonotime
