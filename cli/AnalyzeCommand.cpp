#include "AnalyzeCommand.h"

#include <span>
#include <vector>

#include "AutoThreshold.h"
#include "CliCommandLine.h"
#include "CliUsage.h"
#include "MeasurementOptions.h"
#include "MeasurementSession.h"
#include "PictureOutput.h"
#include "RecordingRate.h"
#include "RecordingStream.h"
#include "ResultOutput.h"
#include "SoundFileReader.h"
#include "TwoGateMeasurement.h"

namespace sonotime {
namespace {

int ReportFileError(std::FILE* err, const std::string& path, const std::string& reason) {
    return ReportFailure(err, path + ": " + reason);
}

// --auto-threshold: derives the detector's threshold and hysteresis from the
// recording's `channel`, says which on stderr (for `gate`, when there are two)
// and sets them. Returns 0, or the exit code of a failure.
int ApplyAutoThreshold(const std::string& path, const AcquisitionSettings& settings,
                       InputChannel channel, MeasurementEngine& engine, std::FILE* err,
                       const std::string& gate = "") {
    std::string failure;
    const auto derived = DeriveThreshold(path, settings, channel, failure);
    if (!derived) {
        return ReportFileError(err, path, gate.empty() ? failure : gate + ": " + failure);
    }
    std::fprintf(err, "%s: %sautomatic threshold %g, hysteresis %g (levels %g and %g)\n", CliName,
                 gate.empty() ? "" : (gate + ": ").c_str(), derived->threshold, derived->hysteresis,
                 derived->levels.low, derived->levels.high);
    const auto lock = engine.Lock();
    engine.threshold = derived->threshold;
    engine.hysteresis = derived->hysteresis;
    return 0;
}

// Two gates: both channels of the recording, each reduced and detected by its own
// engine in the same buffers, their passages logged after every buffer and paired.
int RunTwoGateAnalysis(SoundFileReader& reader, const std::string& path,
                       const MeasurementOptions& options, const PictureOptions& picture,
                       std::FILE* out, std::FILE* err) {
    if (const std::string problem = TwoGateInputProblem(reader.Channels(), path);
        !problem.empty()) {
        return ReportFailure(err, problem);
    }
    TwoGateMeasurement gates;
    gates.Configure(options, reader.SampleRate());
    if (options.autoThreshold) {
        if (const int failed = ApplyAutoThreshold(path, gates.settings, InputChannel::Left,
                                                  gates.engineA, err, "gate A")) {
            return failed;
        }
        if (const int failed = ApplyAutoThreshold(path, gates.settings, InputChannel::Right,
                                                  gates.engineB, err, "gate B")) {
            return failed;
        }
    }
    MeasurementSession session(gates.engineA, gates.settings);
    session.SetSecondGate(&gates.engineB, &gates.passages);
    session.Start();
    const bool read = StreamInBuffers(
        reader, session.Run().framesPerBuffer,
        [&](std::span<const std::int16_t> frames) { session.ProcessBuffer(frames); });
    session.Stop();
    if (!read) {
        return ReportFileError(err, path, reader.Error());
    }
    if (const int exitCode = PrintGateResults(gates.Pairing(options), options, out, err);
        exitCode != 0) {
        return exitCode;
    }
    if (const std::string problem = gates.Problem(); !problem.empty()) {
        std::fprintf(err, "%s: warning: %s: %s\n", CliName, path.c_str(), problem.c_str());
    }
    return WritePicture(gates.engineA, gates.settings, picture, err, &gates.engineB,
                        &gates.passages);
}

}  // namespace

int RunAnalyzeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::vector<std::string> commandLine{"analyze"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    CliRequest request;
    if (const auto exitCode = ParseCliCommandLine(commandLine, request, out, err)) {
        return *exitCode;
    }
    return RunAnalysis(request, out, err);
}

int RunAnalysis(const CliRequest& request, std::FILE* out, std::FILE* err) {
    if (const int exitCode = RefuseUnwritablePicture(request.picture, err); exitCode != 0) {
        return exitCode;
    }
    const std::string& path = request.recording;
    const MeasurementOptions& options = request.options;

    SoundFileReader reader;
    if (!reader.Open(path)) {
        return ReportFileError(err, path, reader.Error());
    }
    if (const std::string problem = RecordingSampleRateProblem(reader.SampleRate());
        !problem.empty()) {
        return ReportFileError(err, path, problem);
    }

    if (options.TwoGates()) {
        return RunTwoGateAnalysis(reader, path, options, request.picture, out, err);
    }

    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    settings.sampleRate = reader.SampleRate();
    options.ApplyTo(settings, engine);
    if (options.autoThreshold) {
        if (const int failed = ApplyAutoThreshold(path, settings, settings.channel, engine, err)) {
            return failed;
        }
    }
    MeasurementSession session(engine, settings);
    session.Start();

    // The recording goes through in the buffers a live run would take.
    const bool read = StreamInBuffers(
        reader, session.Run().framesPerBuffer,
        [&](std::span<const std::int16_t> frames) { session.ProcessBuffer(frames); });
    session.Stop();
    if (!read) {
        return ReportFileError(err, path, reader.Error());
    }

    WarnOfDroppedPassages(engine, err);
    if (const int exitCode = PrintResults(engine, options, out, err); exitCode != 0) {
        return exitCode;
    }
    return WritePicture(engine, settings, request.picture, err);
}

}  // namespace sonotime
