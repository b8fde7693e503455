#include <cstdio>
#include <string>
#include <vector>

#include "AnalyzeCommand.h"
#include "CliCommandLine.h"
#include "RecordCommand.h"

int main(int argc, char** argv) {
    using namespace sonotime;
    CliRequest request;
    if (const auto exitCode = ParseCliCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                  request, stdout, stderr)) {
        return *exitCode;
    }
    return request.command == CliCommand::Analyze ? RunAnalysis(request, stdout, stderr)
                                                  : RunRecording(request, stdout, stderr);
}
