#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "InputChannel.h"
#include "ProcessingMode.h"

namespace sonotime {

// The names of the processing modes and the input channels, as sonotime-cli's options take them
// and a document stores them, in the order the command line's help lists them.
inline constexpr std::array<std::pair<ProcessingMode, std::string_view>, 4> ProcessingModeNames{{
    {ProcessingMode::Raw, "raw"},
    {ProcessingMode::Average, "average"},
    {ProcessingMode::FourierAmplitude, "fourier"},
    {ProcessingMode::FmDemodulation, "fm"},
}};
inline constexpr std::array<std::pair<InputChannel, std::string_view>, 2> InputChannelNames{{
    {InputChannel::Left, "left"},
    {InputChannel::Right, "right"},
}};

// The name of `value` in `names`, or the first name for a value that has none.
template <class T, std::size_t N>
constexpr std::string_view SettingName(const std::array<std::pair<T, std::string_view>, N>& names,
                                       T value) {
    for (const auto& [each, name] : names) {
        if (each == value) {
            return name;
        }
    }
    return names.front().second;
}

// The value named `name` in `names`; names are matched exactly, case included.
template <class T, std::size_t N>
constexpr std::optional<T> SettingNamed(const std::array<std::pair<T, std::string_view>, N>& names,
                                        std::string_view name) {
    for (const auto& [value, each] : names) {
        if (each == name) {
            return value;
        }
    }
    return std::nullopt;
}

inline std::string_view ProcessingModeName(ProcessingMode mode) {
    return SettingName(ProcessingModeNames, mode);
}
inline std::optional<ProcessingMode> ProcessingModeNamed(std::string_view name) {
    return SettingNamed(ProcessingModeNames, name);
}
inline std::string_view InputChannelName(InputChannel channel) {
    return SettingName(InputChannelNames, channel);
}
inline std::optional<InputChannel> InputChannelNamed(std::string_view name) {
    return SettingNamed(InputChannelNames, name);
}

}  // namespace sonotime
