/*
 * Writes simulated gate signals to 16-bit stereo WAV files. Both public functions pass WriteStereo
 * a function from time to the blocking of the left and right beam; it turns each pair into
 * samples, collects them in memory and writes them at once.
 */
#include "GateRecording.h"

#include <sndfile.h>

#include <cmath>
#include <utility>
#include <vector>

#include "SimulatedGate.h"
#include "SimulatedGateDevice.h"
#include "SimulatedRamp.h"

namespace sonotime::testing {

namespace {

// One sample of the level modes' signal, the beam `blocked` that much.
short LevelSample(double blocked, SimulatedGate& gate) {
    // Blends linearly from the free level at 0 to the blocked level at 1, then adds noise.
    const double level =
        SimulatedGateDevice::FreeLevel +
        (SimulatedGateDevice::BlockedLevel - SimulatedGateDevice::FreeLevel) * blocked +
        SimulatedGateDevice::NoiseLevel * gate.Noise();
    return static_cast<short>(std::lround(level * 32768));
}

template <class Blocked>
std::string WriteStereo(const std::string& path, int frames, int sampleRate, Blocked blocked) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // Without a handle, libsndfile reports the error of the last failed open.
        return sf_strerror(nullptr);
    }
    SimulatedGate gate;
    std::vector<short> samples;
    for (int i = 0; i < frames; ++i) {
        const auto [left, right] = blocked(static_cast<double>(i) / sampleRate);
        samples.push_back(LevelSample(left, gate));
        // Equal blocking copies the left sample, noise included, so both channels then match
        // exactly.
        samples.push_back(right == left ? samples.back() : LevelSample(right, gate));
    }
    // Counts frames, not samples, hence the comparison with `frames`.
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames ? "" : "short write";
}

}  // namespace

std::string WriteGateRecording(const std::string& path, int frames, int sampleRate) {
    return WriteStereo(path, frames, sampleRate, [](double seconds) {
        const double blocked = SimulatedGate::Blocked(seconds);
        return std::pair(blocked, blocked);
    });
}

std::string WriteRampRecording(const std::string& path, int frames, int sampleRate) {
    return WriteStereo(path, frames, sampleRate, [](double seconds) {
        return std::pair(SimulatedRamp::BlockedA(seconds), SimulatedRamp::BlockedB(seconds));
    });
}

}  // namespace sonotime::testing
