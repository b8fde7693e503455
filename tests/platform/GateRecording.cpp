#include "GateRecording.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

#include "SimulatedGate.h"
#include "SimulatedGateDevice.h"

namespace sonotime::testing {

std::string WriteGateRecording(const std::string& path, int frames, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return sf_strerror(nullptr);
    }
    SimulatedGate gate;
    std::vector<short> samples;
    for (int i = 0; i < frames; ++i) {
        const double blocked = SimulatedGate::Blocked(static_cast<double>(i) / sampleRate);
        const double level =
            SimulatedGateDevice::FreeLevel +
            (SimulatedGateDevice::BlockedLevel - SimulatedGateDevice::FreeLevel) * blocked +
            SimulatedGateDevice::NoiseLevel * gate.Noise();
        const auto sample = static_cast<short>(std::lround(level * 32768));
        samples.push_back(sample);
        samples.push_back(sample);
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames ? "" : "short write";
}

}  // namespace sonotime::testing
