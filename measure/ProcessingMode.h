#pragma once

#include <cstdint>

namespace sonotime {

// How captured frames are reduced to the values the engine examines.
enum class ProcessingMode : std::int32_t {
    Raw = 0,               // every sample as a fraction of full scale
    Average = 1,           // the mean of each block
    FourierAmplitude = 2,  // the amplitude of the carrier in each block
    FmDemodulation = 3,    // the input frequency in hertz, from rising zero crossings
};

}  // namespace sonotime
