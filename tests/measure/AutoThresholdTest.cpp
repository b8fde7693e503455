// The one rule of the automatic threshold, over signals as gates give them: two levels with
// noise, and a beam that stays free, whose noise alone must never be taken for two levels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "MeasurementEngine.h"
#include "ReducedValues.h"
#include "AutoThreshold.h"

namespace sonotime {
namespace {

constexpr double Rate = 44100.0;
// A DC gate through the sound card's input: the free beam's level sinks to 0, and the bars of a
// picket fence pass quickly enough to come through as clean pulses.
constexpr double FreeLevel = 0.0;
constexpr double BlockedLevel = 0.33;

// Evenly spread noise in [-amplitude, amplitude], as a cheap gate's hiss.
class Hiss {
  public:
    explicit Hiss(double amplitude) : spread(-amplitude, amplitude) {}
    double operator()() { return spread(random); }

  private:
    std::mt19937 random{11};
    std::uniform_real_distribution<double> spread;
};

// A picket fence of 10 dark bars, 1 cm wide and 1 cm apart, dropped from rest through a DC gate
// in raw mode (44100 values a second), with the beam free for `tailSeconds` afterwards. The
// light fades over the beam's 1 mm width at each edge.
std::vector<double> PicketFence(double tailSeconds, double hiss = 0.004) {
    constexpr double Gravity = 9.81;
    constexpr double Drop = 0.05;  // metres fallen before the first bar's edge reaches the beam
    constexpr double Beam = 0.001;
    Hiss noise(hiss);
    std::vector<double> values;
    const double fenceEnd = std::sqrt(2 * (Drop + 0.2) / Gravity);
    const auto count = static_cast<std::int64_t>((fenceEnd + tailSeconds) * Rate);
    for (std::int64_t i = 0; i < count; ++i) {
        const double fallen = Gravity * std::pow(i / Rate, 2) / 2 - Drop;
        double blocked = 0.0;
        for (int bar = 0; bar < 10; ++bar) {
            const double top = 0.02 * bar;
            const double overlap = std::min(fallen - top, top + 0.01 - fallen) / Beam + 0.5;
            blocked = std::max(blocked, std::clamp(overlap, 0.0, 1.0));
        }
        values.push_back(FreeLevel + (BlockedLevel - FreeLevel) * blocked + noise());
    }
    return values;
}

std::vector<double> Tail(const std::vector<double>& values, double seconds) {
    const auto count = static_cast<std::ptrdiff_t>(seconds * Rate);
    return {values.end() - count, values.end()};
}

// `count` passages: `free` for 15 values, then `blocked` for 5, with Gaussian noise of `noise`.
std::vector<double> Passages(double free, double blocked, int count = 4, double noise = 0.0) {
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> values;
    const auto add = [&](double level, int n) {
        for (int i = 0; i < n; ++i) {
            values.push_back(level + noise * gauss(random));
        }
    };
    for (int p = 0; p < count; ++p) {
        add(free, 15);
        add(blocked, 5);
    }
    add(free, 15);
    return values;
}

AutoThresholdChoice ChoiceFor(const std::vector<double>& values) {
    return AutoThresholdOver([&](auto take) {
        for (const double v : values) {
            take(v);
        }
    });
}

// The passages a detector with `band` finds in `values`.
int PassagesWith(const DetectorBand& band, const std::vector<double>& values) {
    MeasurementEngine engine(1000);
    engine.threshold = band.threshold;
    engine.hysteresis = band.hysteresis;
    engine.SetSamplePeriod(1 / Rate);
    engine.Reset();
    for (const double v : values) {
        engine.AddValue(v);
    }
    return engine.risingCount;
}

using Outcome = AutoThresholdChoice::Outcome;

TEST(AutoThresholdTest, TheBandLiesBetweenTwoLevelsAndClearsTheirNoise) {
    std::vector<double> hum;
    Hiss hiss(0.002);
    for (int i = 0; i < 44100; ++i) {
        hum.push_back(FreeLevel + 0.01 * std::sin(2 * std::numbers::pi * 50 * i / Rate) + hiss());
    }
    std::vector<double> gaussian;
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(FreeLevel, 0.003);
    for (int i = 0; i < 44100; ++i) {
        gaussian.push_back(gauss(random));
    }
    const std::vector<double> fence = PicketFence(1.5);
    const struct Case {
        const char* name;
        std::vector<double> values;
        Outcome outcome;
        double threshold, hysteresis, tolerance;
        int passages;
        bool beamLowersSignal;
    } cases[] = {
        // The levels' midpoint and 5 % of their distance: what the command line always chose.
        {"clean DC gate", Passages(0.0, 0.5), Outcome::Band, 0.25, 0.025, 1e-12, 4, false},
        {"FM 4000 Hz free, 6000 Hz blocked", Passages(4000, 6000), Outcome::Band, 5000, 100, 1e-9,
         4, false},
        {"carrier 0.99 free, 0.71 blocked", Passages(0.99, 0.71), Outcome::Band, 0.85, 0.014, 1e-12,
         4, true},
        {"the same carrier inverted", Passages(-0.99, -0.71), Outcome::Band, -0.85, 0.014, 1e-12, 4,
         false},
        {"a whole picket-fence run", fence, Outcome::Band, 0.165, 0.0165, 0.002, 10, false},
        // The band widens to three times the noise where 5 % of the distance is less.
        {"noisy levels", Passages(0.0, 0.2, 40, 0.01), Outcome::Band, 0.1, 0.03, 0.004, 40, false},
        // A beam that stayed free: nothing but noise, which the old rule split in two.
        {"the last second of the picket-fence run", Tail(fence, 1.0), Outcome::WithinNoise, 0, 0, 0,
         0, false},
        {"Gaussian noise", gaussian, Outcome::WithinNoise, 0, 0, 0, 0, false},
        {"mains hum", hum, Outcome::WithinNoise, 0, 0, 0, 0, false},
        {"levels closer than their noise", Passages(0.0, 0.05, 40, 0.01), Outcome::WithinNoise, 0,
         0, 0, 0, false},
        {"all alike", {0.2, 0.2, 0.2}, Outcome::AllAlike, 0, 0, 0, 0, false},
        {"no values", {}, Outcome::NoValues, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoThresholdChoice choice = ChoiceFor(c.values);
        ASSERT_EQ(choice.outcome, c.outcome) << AutoThresholdNote(choice);
        if (!choice.Found()) {
            EXPECT_FALSE(AutoThresholdRefusal(choice).empty());
            EXPECT_EQ(AutoThresholdNote(choice).rfind("Threshold and hysteresis stay", 0), 0u);
            continue;
        }
        EXPECT_NEAR(choice.band.threshold, c.threshold, c.tolerance);
        EXPECT_NEAR(choice.band.hysteresis, c.hysteresis, c.tolerance);
        EXPECT_EQ(choice.beamLowersSignal, c.beamLowersSignal);
        EXPECT_EQ(AutoThresholdNote(choice).find("Invert amplitude") != std::string::npos,
                  c.beamLowersSignal)
            << AutoThresholdNote(choice);
        if (!c.beamLowersSignal) {
            EXPECT_EQ(PassagesWith(choice.band, c.values), c.passages);
        }
    }
}

// The window's engine holds the last second of a run: after a picket fence that is the free
// beam's noise alone. The extremes' rule (0.3 x max + 0.2 x min) put the threshold into it:
// 0.0004 here, and 17675 false passages in the run. The engine now leaves its band, and the
// whole run's values give the right one.
TEST(AutoThresholdTest, AFinishedRunsHistoryOfNoiseLeavesTheBandAndTheWholeRunGivesIt) {
    const std::vector<double> fence = PicketFence(1.5);
    MeasurementEngine engine(static_cast<int>(Rate));
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    engine.SetSamplePeriod(1 / Rate);
    engine.Reset();
    for (const double v : fence) {
        engine.AddValue(v);
    }
    ASSERT_EQ(engine.risingCount, 10);
    const auto fromHistory = engine.AutoThreshold();
    ASSERT_TRUE(fromHistory.has_value());
    EXPECT_EQ(fromHistory->outcome, Outcome::WithinNoise);
    EXPECT_EQ(engine.threshold, 0.1);
    EXPECT_EQ(engine.hysteresis, 0.01);

    ReducedValues run;
    run.Start(false, 1 / Rate, static_cast<std::int64_t>(fence.size()));
    run.Append(fence);
    run.Finish();
    const AutoThresholdChoice whole = AutoThresholdOver([&](auto take) { run.ForEachValue(take); });
    ASSERT_TRUE(whole.Found()) << AutoThresholdNote(whole);
    engine.TakeAutoThreshold(whole);
    EXPECT_NEAR(engine.threshold, (FreeLevel + BlockedLevel) / 2, 0.002);
    EXPECT_EQ(PassagesWith(whole.band, fence), 10);
}

}  // namespace
}  // namespace sonotime
