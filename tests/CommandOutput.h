#pragma once

#include <cstdio>
#include <string>

namespace sonotime::testing {

// What a shell command line writes to its standard output, read to the end.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    ::pclose(pipe);
    return text;
}

}  // namespace sonotime::testing
