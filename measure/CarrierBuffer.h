#pragma once

#include <cstdint>
#include <span>

#include "ReferenceTables.h"

namespace sonotime {

// Below full scale, so the tone never clips on the way out.
inline constexpr double CarrierAmplitude = 32000.0;

// Writes the carrier tone into interleaved stereo frames: the left sample is
// CarrierAmplitude x cosTable[i mod blockLength] truncated toward zero, the right
// one its negative, so that a gate's emitter between the two outputs sees twice
// the swing. The phase restarts at every block, in step with the reduction.
void FillCarrierBuffer(std::span<std::int16_t> interleavedFrames, const ReferenceTables& tables);

}  // namespace sonotime
