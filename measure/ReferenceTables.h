#pragma once

#include <cstdint>
#include <vector>

namespace sonotime {

// Cosine and sine of the carrier over one block, computed once per start so the
// Fourier reduction needs no trigonometry per frame. The cosine table is also the
// waveform of the carrier played on the output.
struct ReferenceTables {
    static constexpr int MaxReferenceLength = 65536;

    std::int32_t blockLength = 0;       // averages x decimation: frames per block
    std::int32_t carrierFrequency = 0;  // sample rate div decimation, in hertz
    std::vector<double> cosTable = std::vector<double>(MaxReferenceLength);
    std::vector<double> sinTable = std::vector<double>(MaxReferenceLength);

    // Fills entries 0 ... blockLength - 1 (at most MaxReferenceLength).
    void Build(std::int32_t sampleRate, std::int32_t blockLength, std::int32_t carrierFrequency);
};

}  // namespace sonotime
