#include <cstdio>
#include <string>
#include <vector>

#include "AnalyzeCommand.h"
#include "CliUsage.h"
#include "RecordCommand.h"

int main(int argc, char** argv) {
    using namespace sonotime;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        return ReportUsageError(stderr, "a command is needed");
    }
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s %s\n", CliName, SONOTIME_VERSION);
        return 0;
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "analyze") {
        return RunAnalyzeCommand(rest, stdout, stderr);
    }
    if (command == "record") {
        return RunRecordCommand(rest, stdout, stderr);
    }
    return ReportUsageError(stderr, "unknown command '" + command + "'");
}
