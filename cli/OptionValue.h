#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sonotime {

// The value of the option at arguments[i], given as `--name=value` (`equals` is the position of
// the '=') or as `--name value`, in which case i moves on to the value. Empty when the value is
// missing.
inline std::optional<std::string> TakeOptionValue(const std::vector<std::string>& arguments,
                                                  std::size_t& i, std::string::size_type equals) {
    if (equals != std::string::npos) {
        return arguments[i].substr(equals + 1);
    }
    if (i + 1 < arguments.size()) {
        return arguments[++i];
    }
    return std::nullopt;
}

// The message for a value an option does not take.
inline std::string WrongOptionValue(const std::string& name, const std::string& expected,
                                    const std::string& value) {
    return name + " must be " + expected + ", not '" + value + "'";
}

}  // namespace sonotime
