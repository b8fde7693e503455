#pragma once

#include <cstdint>

namespace sonotime {

// The channel of the stereo input that carries the gate's signal.
enum class InputChannel : std::int32_t {
    Left = 0,
    Right = 1,
};

}  // namespace sonotime
