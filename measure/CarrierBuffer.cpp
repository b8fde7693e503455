/*
 * Fills a stereo buffer with the carrier tone, repeating the cosine table from the start of the
 * buffer.
 */
#include "CarrierBuffer.h"

namespace sonotime {

void FillCarrierBuffer(std::span<std::int16_t> interleavedFrames, const ReferenceTables& tables) {
    const std::size_t frames = interleavedFrames.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        // The conversion truncates toward zero: -31999.7 becomes -31999.
        const auto left =
            static_cast<std::int16_t>(CarrierAmplitude * tables.cosTable[i % tables.blockLength]);
        interleavedFrames[2 * i] = left;
        // Negating promotes to int, hence the cast back; 32000 and -32000 both fit in 16 bits.
        interleavedFrames[2 * i + 1] = static_cast<std::int16_t>(-left);
    }
}

}  // namespace sonotime
