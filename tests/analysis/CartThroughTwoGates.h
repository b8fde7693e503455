#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace sonotime::testing {

// A cart on a track through two light gates: gate A at 0 and gate B at
// `gateDistance` along the track, each on its own channel of a 16-bit stereo
// signal (A left, B right). The cart carries a flag whose edges sweep through a
// beam of `beamWidth`, so each channel moves linearly between its free and its
// blocked level while an edge crosses the beam, with even noise on top. Halfway
// between the levels the entry is the moment the flag's front reaches the middle
// of the beam, and the exit the moment its back leaves it.
struct CartThroughTwoGates {
    // One run: the cart's front reaches the first gate at `start` seconds with
    // `speed` and keeps a constant `acceleration` (along its way) from there.
    struct Run {
        double start;
        double speed;         // m/s
        double acceleration;  // m/s^2, positive
        bool fromB = false;   // the cart comes from beyond B and passes B first

        // From the entry at the first gate to the entry at the second.
        double TimeBetween(double gateDistance) const {
            return (std::sqrt(speed * speed + 2 * acceleration * gateDistance) - speed) /
                   acceleration;
        }
    };
    struct Levels {
        double free;     // fraction of full scale
        double blocked;  // fraction of full scale
        double Middle() const { return (free + blocked) / 2; }
    };

    double gateDistance = 0.5;  // m
    double flagLength = 0.05;   // m
    double beamWidth = 0.0003;  // m
    Levels levelsA{0.05, 0.85};
    Levels levelsB{0.10, 0.60};  // two gates rarely give equal levels
    double noise = 0.001;        // peak, as a fraction of full scale
    int sampleRate = 44100;

    // `frames` interleaved stereo frames with the runs in it; the runs are in time
    // order and the cart of one has left both gates before the next one starts.
    std::vector<std::int16_t> Render(const std::vector<Run>& runs, std::int64_t frames,
                                     std::uint64_t seed = 1) const {
        std::vector<std::int16_t> samples(2 * frames);
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> hiss(-noise, noise);
        std::size_t run = 0;
        for (std::int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            while (run + 1 < runs.size() && t >= Approach(runs[run + 1])) {
                ++run;
            }
            double coverA = 0.0;
            double coverB = 0.0;
            if (!runs.empty() && t >= Approach(runs[run])) {
                const Run& r = runs[run];
                const double s = t - r.start;
                const double travelled = r.speed * s + r.acceleration * s * s / 2;
                // The flag covers [front - flagLength, front] on its way from A to B;
                // mirrored on its way from B to A.
                coverA = Cover(r.fromB ? gateDistance - travelled : travelled, 0.0, r.fromB);
                coverB =
                    Cover(r.fromB ? gateDistance - travelled : travelled, gateDistance, r.fromB);
            }
            samples[2 * i] = Sample(levelsA, coverA, hiss(random));
            samples[2 * i + 1] = Sample(levelsB, coverB, hiss(random));
        }
        return samples;
    }

  private:
    // Before this the cart is far from both gates. Its path is followed from half-way
    // back to where it would have stood still, so it never turns on the way.
    static double Approach(const Run& r) { return r.start - r.speed / r.acceleration / 2; }

    // How much of the beam at `gate` the flag covers, its front at `front`.
    double Cover(double front, double gate, bool backwards) const {
        const double back = backwards ? front + flagLength : front - flagLength;
        const double low = std::min(front, back);
        const double high = std::max(front, back);
        const double overlap =
            std::min(high, gate + beamWidth / 2) - std::max(low, gate - beamWidth / 2);
        return std::clamp(overlap / beamWidth, 0.0, 1.0);
    }

    static std::int16_t Sample(const Levels& levels, double cover, double hiss) {
        const double level = levels.free + (levels.blocked - levels.free) * cover + hiss;
        return static_cast<std::int16_t>(
            std::clamp(std::lround(level * 32768), long{-32768}, long{32767}));
    }
};

}  // namespace sonotime::testing
