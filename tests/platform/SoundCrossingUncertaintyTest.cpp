// How sure each crossing is, read again from a run's sound: both gates of a two-gate sound read
// once give what each gate read alone gives.
#include "SoundCrossingUncertainty.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CartThroughTwoGates.h"
#include "RunSettings.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;
using testing::CartThroughTwoGates;

// The moment the cart of `run` has travelled `distance` from the first gate.
double At(const CartThroughTwoGates::Run& run, double distance) {
    return run.start +
           (std::sqrt(run.speed * run.speed + 2 * run.acceleration * distance) - run.speed) /
               run.acceleration;
}

// NaN where a crossing cannot be told, in the same places.
void ExpectSame(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))
            << i << ": " << a[i] << " against " << b[i];
    }
}

TEST(SoundCrossingUncertaintyTest, BothGatesReadOnceGiveWhatEachGateReadAloneGives) {
    const fs::path folder =
        fs::temp_directory_path() / ("sonotime-crossings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    CartThroughTwoGates track;
    const std::vector<CartThroughTwoGates::Run> runs = {{1.0, 0.6, 1.2}, {4.0, 0.9, 1.2}};
    const std::string path = (folder / "cart.wav").string();
    const std::vector<std::int16_t> samples = track.Render(runs, 7 * 44100);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);

    // A gap between the runs (10 ms lost on the way in) puts the second run's crossings later.
    const std::vector<SoundGap> gaps = {{3 * 44100, 441}};
    const auto later = [&](const CartThroughTwoGates::Run& run, double distance) {
        return At(run, distance) + (run.start > 3.0 ? 0.01 : 0.0);
    };
    std::vector<double> entriesA, exitsA, entriesB, exitsB;
    for (const auto& run : runs) {
        entriesA.push_back(later(run, 0.0));
        exitsA.push_back(later(run, track.flagLength));
        entriesB.push_back(later(run, track.gateDistance));
        exitsB.push_back(later(run, track.gateDistance + track.flagLength));
    }
    RunSettings settings = RunSettings::Defaults();
    settings.sampleRate = 44100;
    settings.twoGates = true;
    const GateCrossings a{track.levelsA.Middle(), 0.02, entriesA, exitsA};
    const GateCrossings b{track.levelsB.Middle(), 0.02, entriesB, exitsB};

    std::string failure;
    const auto alone = [&](InputChannel channel, const GateCrossings& gate) {
        return CrossingUncertaintyFromSound(path, settings, channel, gaps, gate.threshold,
                                            gate.hysteresis, gate.entryTimes, gate.exitTimes,
                                            failure);
    };
    const auto aloneA = alone(InputChannel::Left, a);
    const auto aloneB = alone(InputChannel::Right, b);
    const auto both =
        CrossingUncertaintyFromSound(path, settings, gaps, a, b, failure, folder.string());
    ASSERT_TRUE(aloneA && aloneB && both) << failure;
    ExpectSame(both->a.entries, aloneA->entries);
    ExpectSame(both->a.exits, aloneA->exits);
    ExpectSame(both->b.entries, aloneB->entries);
    ExpectSame(both->b.exits, aloneB->exits);
    // Every crossing lies in the sound: each has an uncertainty of its own.
    for (const double each : {both->a.entries[1], both->b.exits[1]}) {
        EXPECT_GT(each, 0.0);
        EXPECT_LT(each, 1e-3);
    }

    // A sound that cannot be read gives none, and says why.
    failure.clear();
    EXPECT_FALSE(CrossingUncertaintyFromSound((folder / "none.wav").string(), settings, {}, a, b,
                                              failure, folder.string()));
    EXPECT_NE(failure, "");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace sonotime
