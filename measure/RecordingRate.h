#pragma once

#include <string>

namespace sonotime {

// Sample rates outside this range make no sense for a light gate and would ask
// for absurd buffer sizes (or, at 1 Hz, a buffer that takes minutes to fill).
inline constexpr int MinRecordingSampleRate = 1000;
inline constexpr int MaxRecordingSampleRate = 768000;

// Why a recording with `sampleRate` frames per second cannot be measured, or
// empty when it can.
std::string RecordingSampleRateProblem(int sampleRate);

}  // namespace sonotime
