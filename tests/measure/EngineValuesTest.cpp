#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "MeasurementEngine.h"
#include "ReducedValues.h"

namespace sonotime {
namespace {

// The same double, NaN included, to the last bit.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class Array>
void ExpectSamePrefix(const Array& a, const Array& b, int count, const char* what) {
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(SameBits(a[i], b[i])) << what << "[" << i << "]: " << a[i] << " vs " << b[i];
    }
}

void ExpectSameEngine(const MeasurementEngine& a, const MeasurementEngine& b) {
    ASSERT_EQ(a.risingCount, b.risingCount);
    ASSERT_EQ(a.fallingCount, b.fallingCount);
    ASSERT_EQ(a.droppedPassages, b.droppedPassages);
    ExpectSamePrefix(a.risingTimes, b.risingTimes, a.risingCount, "risingTimes");
    ExpectSamePrefix(a.risingIntervals, b.risingIntervals, std::max(a.risingCount - 1, 0),
                     "risingIntervals");
    ExpectSamePrefix(a.fallingTimes, b.fallingTimes, a.fallingCount, "fallingTimes");
    ExpectSamePrefix(a.speeds, b.speeds, a.fallingCount, "speeds");
    ASSERT_EQ(a.fillCount, b.fillCount);
    ASSERT_EQ(a.writeIndex, b.writeIndex);
    for (int i = 0; i < a.fillCount; ++i) {
        const int slot = (a.writeIndex - 1 - i + a.capacity) % a.capacity;
        ASSERT_TRUE(SameBits(a.historyTimes[slot], b.historyTimes[slot])) << slot;
        ASSERT_TRUE(SameBits(a.historyValues[slot], b.historyValues[slot])) << slot;
    }
    ASSERT_EQ(a.capturedCount, b.capturedCount);
    ExpectSamePrefix(a.capturedTimes, b.capturedTimes, a.capturedCount, "capturedTimes");
    ExpectSamePrefix(a.capturedValues, b.capturedValues, a.capturedCount, "capturedValues");
    EXPECT_TRUE(SameBits(a.currentTime, b.currentTime));
}

struct Detector {
    double threshold = 0.1;
    double hysteresis = 0.01;
    bool pendulum = false;
    bool triggered = false;
    int capacity = 1000;
};

void Configure(MeasurementEngine& engine, const Detector& detector, double period) {
    engine.SetCapacity(detector.capacity);
    engine.SetSamplePeriod(period);
    engine.threshold = detector.threshold;
    engine.hysteresis = detector.hysteresis;
    engine.distance = 0.022;
    engine.triggeredMode = detector.triggered;
    engine.SetPendulumMode(detector.pendulum);
}

// Feeds `values` one by one to one engine (with SkipLostValues at each gap) and all at
// once to another, then the
// same few values one by one to both, so that the detector's hidden state (level,
// anchor, pendulum alternation) has to agree as well as every table.
void ExpectAddValuesMatchesAddValue(const ReducedValues& values, const Detector& detector) {
    MeasurementEngine oneByOne(1);
    MeasurementEngine atOnce(1);
    Configure(oneByOne, detector, values.SamplePeriod());
    Configure(atOnce, detector, values.SamplePeriod());
    // As a live run takes them: the lost values skipped where they were lost.
    std::size_t gap = 0;
    for (std::int64_t i = 0; i <= values.Count(); ++i) {
        for (; gap < values.Gaps().size() && values.Gaps()[gap].index == i; ++gap) {
            oneByOne.SkipLostValues(values.Gaps()[gap].lostValues);
        }
        if (i < values.Count()) {
            oneByOne.AddValue(values.Value(i));
        }
    }
    atOnce.AddValues(values);
    ExpectSameEngine(oneByOne, atOnce);
    for (double y : {0.5, 0.5, -0.5, 0.5, -0.5, 0.105, -0.5}) {
        oneByOne.AddValue(y);
        atOnce.AddValue(y);
    }
    ExpectSameEngine(oneByOne, atOnce);
}

// A gate with noise: levels `low` and `high`, passages of random length, noise
// of `noise` around both, and ramps of random steepness between them.
std::vector<double> NoisyGate(std::mt19937& random, int count, double low, double high,
                              double noise) {
    std::uniform_int_distribution<int> length(3, 400);
    std::uniform_int_distribution<int> ramp(0, 6);
    std::normal_distribution<double> jitter(0.0, noise);
    std::vector<double> signal;
    bool dark = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    double level = dark ? high : low;
    while (static_cast<int>(signal.size()) < count) {
        const double target = dark ? high : low;
        const int steps = ramp(random);
        for (int s = 1; s <= steps; ++s) {
            signal.push_back(level + (target - level) * s / (steps + 1) + jitter(random));
        }
        level = target;
        for (int i = length(random); i > 0; --i) {
            signal.push_back(level + jitter(random));
        }
        dark = !dark;
    }
    signal.resize(count);
    return signal;
}

// Values lost before value `index` of a signal.
struct Lost {
    std::int64_t index;
    std::int64_t values;
};

ReducedValues Store(const std::vector<double>& signal, double period,
                    const std::vector<Lost>& gaps = {}) {
    ReducedValues values;
    values.Start(false, period);
    std::size_t from = 0;
    for (const Lost& gap : gaps) {
        const auto to = static_cast<std::size_t>(gap.index);
        values.Append(std::span(signal).subspan(from, to - from));
        values.AddGap(gap.values);
        from = to;
    }
    values.Append(std::span(signal).subspan(from));
    values.Finish();
    return values;
}

// Raw samples of the same shape, at full scale 1 = 32768.
ReducedValues StoreRaw(const std::vector<double>& signal, double period, double sign) {
    ReducedValues values;
    values.Start(true, period);
    std::vector<double> samples;
    for (double v : signal) {
        const double clamped = std::clamp(v, -1.0, 32767.0 / 32768);
        samples.push_back(static_cast<std::int16_t>(std::lround(clamped * 32768)) / 32768.0);
    }
    values.Append(samples);
    values.Finish();
    values.SetRawSign(sign);
    return values;
}

TEST(EngineValuesTest, AddValuesEqualsAddValueOverManyDetectorsAndSignals) {
    std::mt19937 random(17);
    const std::vector<Detector> detectors = {
        {},                             // the program's defaults
        {0.1, 0.0},                     // no dead band
        {0.3, 0.25},                    // a band wider than the noise
        {0.1, 0.01, true},              // pendulum
        {0.1, 0.01, false, true, 300},  // triggered: the window fills
        {0.1, 0.01, false, true, 1},    // triggered with a window of one
        {0.1, 0.01, true, true, 2},     // both
        {0.1, 0.01, false, false, 7},   // a history shorter than a passage
        {-0.2, 0.05},                   // the signal sits above the band
        {0.9, 0.05},                    // and below it: nothing is detected
    };
    for (int trial = 0; trial < 6; ++trial) {
        const double noise = trial % 3 == 0 ? 0.0 : 0.004 * trial;
        const int count = trial == 5 ? 150000 : 20000;  // the last one passes 300 entries
        const std::vector<double> signal = NoisyGate(random, count, 0.0, 0.2, noise);
        for (const Detector& detector : detectors) {
            SCOPED_TRACE(::testing::Message()
                         << "trial " << trial << ", threshold " << detector.threshold
                         << ", capacity " << detector.capacity);
            ExpectAddValuesMatchesAddValue(Store(signal, 1.0 / 1002), detector);
            ExpectAddValuesMatchesAddValue(StoreRaw(signal, 1.0 / 44100, 1.0), detector);
            const Detector inverted{-detector.threshold, detector.hysteresis, detector.pendulum,
                                    detector.triggered, detector.capacity};
            ExpectAddValuesMatchesAddValue(StoreRaw(signal, 1.0 / 44100, -1.0), inverted);
        }
    }
}

// Sound lost in a live run: the fast detector's clock jumps at each gap as the live clock
// did, and an entry or exit the gap hides is left out as there, wherever the gap falls:
// among the discarded values, on the first stored one, inside a passage or between two,
// twice in a row, at the very end, inside and after a triggered window.
TEST(EngineValuesTest, ValuesWithGapsGiveTheTablesOfTheLiveRun) {
    std::mt19937 random(29);
    const std::vector<double> signal = NoisyGate(random, 60000, 0.0, 0.2, 0.004);
    // The first high value after 30000, inside a passage.
    std::int64_t inPassage = 30000;
    while (signal[static_cast<std::size_t>(inPassage)] < 0.11) {
        ++inPassage;
    }
    const std::vector<std::vector<Lost>> gapSets = {
        {{0, 5}},
        {{1, 1}},
        {{2, 3}},
        {{3, 1000}},
        {{700, 1}, {701, 44}, {20000, 4410}},
        {{inPassage + 5, 300}},
        {{inPassage + 5, 300}, {inPassage + 6, 1}, {59999, 7}},
        {{100, 2}, {60000, 100}},
    };
    const std::vector<Detector> detectors = {
        {}, {0.1, 0.01, true}, {0.1, 0.01, false, true, 500}, {0.1, 0.01, true, true, 40000}};
    for (const auto& gaps : gapSets) {
        for (const Detector& detector : detectors) {
            SCOPED_TRACE(::testing::Message() << "first gap before " << gaps.front().index
                                              << ", capacity " << detector.capacity);
            ExpectAddValuesMatchesAddValue(Store(signal, 1.0 / 1002, gaps), detector);
        }
    }
}

TEST(EngineValuesTest, ShortAndEmptyRunsAndValuesThatAreNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> signals = {
        {},
        {0.5},
        {0.5, 0.0},
        {0.5, 0.0, 0.5},                      // only the first stored value: high at start
        {0.0, 0.0, 0.5, 0.5, 0.0, nan, 0.5},  // NaN is inside every band
        {0.0, 0.0, nan, nan, 0.5, nan, 0.0, 0.0, 0.5},
    };
    for (const auto& signal : signals) {
        ExpectAddValuesMatchesAddValue(Store(signal, 0.001), Detector{});
        ExpectAddValuesMatchesAddValue(Store(signal, 0.001), Detector{0.1, 0.01, true, true, 2});
    }
}

TEST(EngineValuesTest, ATriggeredDetectorStopsAtTheValueThatFillsTheWindow) {
    // A turn on every value: whether the value that fills the window is still
    // detected shows in the counts.
    std::vector<double> alternating = {0.0, 0.0, 0.0};
    for (int i = 0; i < 12; ++i) {
        alternating.push_back(i % 2 == 0 ? 0.5 : 0.0);
    }
    for (int capacity = 1; capacity <= 6; ++capacity) {
        SCOPED_TRACE(capacity);
        ExpectAddValuesMatchesAddValue(Store(alternating, 0.001),
                                       Detector{0.1, 0.01, false, true, capacity});
    }
}

TEST(EngineValuesTest, AnEngineThatIsNotFreshTakesTheValuesOneByOne) {
    MeasurementEngine oneByOne(1);
    MeasurementEngine atOnce(1);
    for (MeasurementEngine* engine : {&oneByOne, &atOnce}) {
        Configure(*engine, Detector{}, 0.001);
        for (double y : {0.0, 0.0, 0.0, 0.5, 0.5}) {
            engine->AddValue(y);
        }
    }
    std::mt19937 random(3);
    const ReducedValues values = Store(NoisyGate(random, 5000, 0.0, 0.2, 0.003), 0.001);
    for (std::int64_t i = 0; i < values.Count(); ++i) {
        oneByOne.AddValue(values.Value(i));
    }
    atOnce.AddValues(values);
    ExpectSameEngine(oneByOne, atOnce);
}

TEST(ReducedValuesTest, FindsTheFirstAndLastValueBeyondALevelAcrossBlocks) {
    std::vector<double> signal(1000, 0.0);
    signal[3] = 1.0;
    signal[130] = 1.0;
    signal[640] = -1.0;
    const ReducedValues values = Store(signal, 0.001);
    EXPECT_EQ(values.FirstAtOrAbove(0, 1000, 0.5), 3);
    EXPECT_EQ(values.FirstAtOrAbove(4, 1000, 0.5), 130);
    EXPECT_EQ(values.FirstAtOrAbove(131, 1000, 0.5), 1000);
    EXPECT_EQ(values.FirstAtOrAbove(4, 100, 0.5), 100);
    EXPECT_EQ(values.LastAtOrAbove(0, 1000, 0.5), 130);
    EXPECT_EQ(values.LastAtOrAbove(0, 130, 0.5), 3);
    EXPECT_EQ(values.LastAtOrAbove(4, 130, 0.5), -1);
    EXPECT_EQ(values.FirstBelow(0, 1000, -0.5), 640);
    EXPECT_EQ(values.LastBelow(641, 1000, -0.5), -1);
    // The clock is the engine's running sum, not a product.
    double clock = 0.0;
    for (int i = 0; i < 777; ++i) {
        clock += 0.001;
    }
    EXPECT_TRUE(SameBits(values.ClockAt(777), clock));
}

}  // namespace
}  // namespace sonotime
