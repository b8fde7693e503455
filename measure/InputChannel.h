#pragma once

#include <cstdint>
#include <string>

namespace sonotime {

// The channel of the stereo input that carries the gate's signal.
enum class InputChannel : std::int32_t {
    Left = 0,
    Right = 1,
};

// Empty when a source of `channels` channels can carry two gates, otherwise the message that
// says it cannot, naming the source ("the recording x.wav").
inline std::string TwoGateInputProblem(int channels, const std::string& source) {
    if (channels >= 2) {
        return {};
    }
    return "two gates need a stereo input; " + source + " has one channel";
}

}  // namespace sonotime
