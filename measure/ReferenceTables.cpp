/*
 * Fills the cosine and sine tables with the carrier's phase at each frame of a block, starting
 * from phase zero.
 */
#include "ReferenceTables.h"

#include <algorithm>
#include <cmath>

namespace sonotime {

void ReferenceTables::Build(std::int32_t sampleRate, std::int32_t length, std::int32_t frequency) {
    blockLength = std::min(length, MaxReferenceLength);
    carrierFrequency = frequency;
    const double twoPi = 8.0 * std::atan(1.0);
    for (int i = 0; i < blockLength; ++i) {
        // `twoPi` comes first so the whole product is floating-point and cannot overflow an
        // integer.
        const double phase = twoPi * i * carrierFrequency / sampleRate;
        cosTable[i] = std::cos(phase);
        sinTable[i] = std::sin(phase);
    }
}

}  // namespace sonotime
