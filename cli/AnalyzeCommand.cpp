#include "AnalyzeCommand.h"

#include <vector>

#include "CliUsage.h"
#include "MeasurementOptions.h"
#include "MeasurementSession.h"
#include "PictureOutput.h"
#include "ResultOutput.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// Sample rates outside this range make no sense for a light gate and would ask
// for absurd buffer sizes.
constexpr int MinFileSampleRate = 1000;
constexpr int MaxFileSampleRate = 768000;

int ReportFileError(std::FILE* err, const std::string& path, const std::string& reason) {
    return ReportFailure(err, path + ": " + reason);
}

}  // namespace

int RunAnalyzeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    const PictureCommandLine pictureLine = ExtractPictureOptions(arguments);
    if (!pictureLine.error.empty()) {
        return ReportUsageError(err, pictureLine.error);
    }
    const ParsedCommandLine parsed = ParseMeasurementOptions(pictureLine.rest);
    if (const auto exitCode =
            HandleHelpAndErrors(parsed, "analyze needs the recording to read",
                                "analyze reads exactly one recording", out, err)) {
        return *exitCode;
    }
    if (const int exitCode = RefuseUnwritablePicture(pictureLine.picture, err); exitCode != 0) {
        return exitCode;
    }
    const std::string& path = parsed.positional.front();

    SoundFileReader reader;
    if (!reader.Open(path)) {
        return ReportFileError(err, path, reader.Error());
    }
    if (reader.SampleRate() < MinFileSampleRate || reader.SampleRate() > MaxFileSampleRate) {
        return ReportFileError(err, path,
                               "sample rate " + std::to_string(reader.SampleRate()) +
                                   " Hz is outside " + std::to_string(MinFileSampleRate) + " to " +
                                   std::to_string(MaxFileSampleRate) + " Hz");
    }

    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    settings.sampleRate = reader.SampleRate();
    parsed.options.ApplyTo(settings, engine);
    MeasurementSession session(engine, settings);
    session.Start();

    // The recording goes through in the buffers a live run would take, streamed,
    // so memory does not grow with its length; a short last buffer is the tail.
    const int framesPerBuffer = session.Run().framesPerBuffer;
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(framesPerBuffer));
    for (;;) {
        const int frames = reader.ReadFrames(buffer);
        if (frames > 0) {
            session.ProcessBuffer(std::span(buffer).first(2 * static_cast<std::size_t>(frames)));
        }
        if (frames < framesPerBuffer) {
            break;
        }
    }
    session.Stop();
    if (!reader.Error().empty()) {
        return ReportFileError(err, path, reader.Error());
    }

    if (const int exitCode = PrintResults(engine, parsed.options, out, err); exitCode != 0) {
        return exitCode;
    }
    return WritePicture(engine, settings, pictureLine.picture, err);
}

}  // namespace sonotime
