#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "AnalyzeCommand.h"
#include "CalibrateCommand.h"
#include "CliCommandLine.h"
#include "RecordCommand.h"
#include "RunsCommand.h"

int main(int argc, char** argv) {
    using namespace sonotime;
    // A file-size limit then fails the write with EFBIG, which the kept recording and the
    // document report as a full disk, instead of ending the program before its tables are out.
    std::signal(SIGXFSZ, SIG_IGN);
    CliRequest request;
    if (const auto exitCode = ParseCliCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                  request, stdout, stderr)) {
        return *exitCode;
    }
    switch (request.command) {
        case CliCommand::Analyze:
            return RunAnalysis(request, stdout, stderr);
        case CliCommand::Record:
            return RunRecording(request, stdout, stderr);
        case CliCommand::Runs:
            return RunRunsCommand(request, stdout, stderr);
        case CliCommand::Calibrate:
            return RunCalibration(request.calibration, stdout, stderr);
    }
    return 1;
}
