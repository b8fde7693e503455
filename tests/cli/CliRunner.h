/*
 * Runs a command function inside the test process with two temporary files as its output and error
 * streams, then returns its exit code and the text of both.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sonotime::testing {

struct CliOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAndClose(std::FILE* file) {
    // The position is at the end of what the command wrote; rewinding flushes that and allows the
    // switch to reading.
    std::rewind(file);
    std::string text;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file)) {
        text.append(chunk, got);
    }
    std::fclose(file);
    return text;
}

// Runs a command of sonotime-cli in this process, capturing what it prints.
template <class Command>
CliOutcome RunCliCommand(Command command, const std::vector<std::string>& arguments) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliOutcome outcome;
    outcome.exitCode = command(arguments, out, err);
    outcome.out = ReadAndClose(out);
    outcome.err = ReadAndClose(err);
    return outcome;
}

}  // namespace sonotime::testing
