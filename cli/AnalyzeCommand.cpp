#include "AnalyzeCommand.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <vector>

#include "CliCommandLine.h"
#include "CliUsage.h"
#include "DerivedThreshold.h"
#include "DocumentFile.h"
#include "ExperimentOptions.h"
#include "ExperimentOutput.h"
#include "InputChannel.h"
#include "MeasurementOptions.h"
#include "MeasurementSession.h"
#include "PictureOutput.h"
#include "RecordingRate.h"
#include "RecordingStream.h"
#include "ResultOutput.h"
#include "Run.h"
#include "SoundFileReader.h"
#include "TemporaryFolder.h"
#include "TwoGateMeasurement.h"

namespace sonotime {
namespace {

int ReportFileError(std::FILE* err, const std::string& path, const std::string& reason) {
    return ReportFailure(err, path + ": " + reason);
}

// --auto-threshold: derives the detector's threshold and hysteresis from the
// recording's `channel`, says which on stderr (for `gate`, when there are two)
// and sets them; `name` is how messages call the recording. Returns 0, or the
// exit code of a failure.
int TakeDerivedThreshold(const std::optional<DerivedThreshold>& derived, const std::string& failure,
                         const std::string& name, MeasurementEngine& engine, std::FILE* err,
                         const std::string& gate = "") {
    if (!derived) {
        return ReportFileError(err, name, gate.empty() ? failure : gate + ": " + failure);
    }
    std::fprintf(err, "%s: %sautomatic threshold %g, hysteresis %g (levels %g and %g)\n", CliName,
                 gate.empty() ? "" : (gate + ": ").c_str(), derived->threshold, derived->hysteresis,
                 derived->levels.low, derived->levels.high);
    const auto lock = engine.Lock();
    engine.threshold = derived->threshold;
    engine.hysteresis = derived->hysteresis;
    return 0;
}

int ApplyAutoThreshold(const std::string& path, const std::string& name,
                       const AcquisitionSettings& settings, InputChannel channel,
                       MeasurementEngine& engine, std::FILE* err) {
    std::string failure;
    const auto derived = DeriveThreshold(path, settings, channel, failure);
    return TakeDerivedThreshold(derived, failure, name, engine, err);
}

// Two gates: both channels of the recording, each reduced and detected by its own engine in the
// same buffers, their passages logged after every buffer. Returns 0, or the exit code of a
// failure.
int MeasureTwoGates(SoundFileReader& reader, const std::string& path,
                    const MeasurementOptions& options, std::span<const SoundGap> gaps,
                    TwoGateMeasurement& gates, std::FILE* err) {
    if (const std::string problem = TwoGateInputProblem(reader.Channels(), path);
        !problem.empty()) {
        return ReportFailure(err, problem);
    }
    gates.Configure(options, reader.SampleRate());
    if (options.autoThreshold) {
        // Each pass of the rule reads the recording once for both gates.
        const BothGatesThresholds derived = DeriveThresholds(path, gates.settings);
        if (const int failed = TakeDerivedThreshold(derived.a, derived.failureA, path,
                                                    gates.engineA, err, "gate A")) {
            return failed;
        }
        if (const int failed = TakeDerivedThreshold(derived.b, derived.failureB, path,
                                                    gates.engineB, err, "gate B")) {
            return failed;
        }
    }
    MeasurementSession session(gates.engineA, gates.settings);
    session.SetSecondGate(&gates.engineB, &gates.passages);
    session.Start();
    const bool read =
        StreamWithGaps(reader, session.Run().framesPerBuffer, session.Run().framesPerValue, gaps,
                       [&](std::span<const std::int16_t> frames, std::int64_t lostBefore) {
                           session.ProcessBuffer(frames, lostBefore);
                       });
    session.Stop();
    if (!read) {
        return ReportFileError(err, path, reader.Error());
    }
    return 0;
}

// Two gates: the pairs of both gates' passages, printed, and the picture. `resultOptions` give
// the results the picture shows (a document's run: its own experiment, whatever the table).
int RunTwoGateAnalysis(SoundFileReader& reader, const std::string& path,
                       const MeasurementOptions& options, const MeasurementOptions& resultOptions,
                       const PictureOptions& picture, std::span<const SoundGap> gaps,
                       std::FILE* out, std::FILE* err) {
    TwoGateMeasurement gates;
    if (const int failed = MeasureTwoGates(reader, path, options, gaps, gates, err)) {
        return failed;
    }
    std::optional<ExperimentResults> results;
    if (options.results == ResultTable::Experiment ||
        picture.ShowsResultsOf(resultOptions.Setup().experiment)) {
        // Both gates' from one reading of the sound, its values in a scratch file rather than
        // in memory (an hour of two gates is 600 MB).
        const auto crossings =
            CrossingUncertaintyFromSound(path, gates.settings, gaps, gates, err,
                                         std::filesystem::temp_directory_path().string());
        results =
            TwoGateExperimentResultsOf(gates, resultOptions, crossings ? &crossings->a : nullptr,
                                       crossings ? &crossings->b : nullptr);
    }
    if (options.results == ResultTable::Experiment) {
        if (const int exitCode = PrintExperimentResults(*results, options, out, err);
            exitCode != 0) {
            return exitCode;
        }
    } else if (const int exitCode = PrintGateResults(gates.Pairing(options), options, out, err);
               exitCode != 0) {
        return exitCode;
    }
    if (const std::string problem = gates.Problem(); !problem.empty()) {
        std::fprintf(err, "%s: warning: %s: %s\n", CliName, path.c_str(), problem.c_str());
    }
    return WritePicture(gates.engineA, gates.settings, picture, err, &gates.engineB,
                        &gates.passages, results ? &*results : nullptr);
}

}  // namespace

int RunAnalyzeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // The parser expects the whole command line, so the command's name goes back in front of its
    // arguments.
    std::vector<std::string> commandLine{"analyze"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    CliRequest request;
    // Any exit code held here ends the command, even 0; only an empty result means that the
    // request is to be carried out.
    if (const auto exitCode = ParseCliCommandLine(commandLine, request, out, err)) {
        return *exitCode;
    }
    return RunAnalysis(request, out, err);
}

namespace {

// Opens the sound at `path` for an analysis; `name` is how messages call it. Returns 0, or the
// exit code of why it cannot be analysed.
int OpenForAnalysis(SoundFileReader& reader, const std::string& path, const std::string& name,
                    std::FILE* err) {
    if (!reader.Open(path)) {
        if (DocumentFile::Classify(path) == DocumentFile::FileKind::Document) {
            return ReportFileError(err, name,
                                   "it is a Sonotime document; choose one of its runs with --run "
                                   "N ('sonotime-cli runs " +
                                       name + "' lists them)");
        }
        return ReportFileError(err, name, reader.Error());
    }
    if (const std::string problem = RecordingSampleRateProblem(reader.SampleRate());
        !problem.empty()) {
        return ReportFileError(err, name, problem);
    }
    return 0;
}

// One gate: the sound through `engine` in the buffers a live run would take, with the settings
// the options give at the sound's rate. Returns 0, or the exit code of a failure.
int MeasureOneGate(SoundFileReader& reader, const std::string& path, const std::string& name,
                   const MeasurementOptions& options, std::span<const SoundGap> gaps,
                   MeasurementEngine& engine, AcquisitionSettings& settings, std::FILE* err) {
    settings.sampleRate = reader.SampleRate();
    options.ApplyTo(settings, engine);
    if (options.autoThreshold) {
        if (const int failed =
                ApplyAutoThreshold(path, name, settings, settings.channel, engine, err)) {
            return failed;
        }
    }
    MeasurementSession session(engine, settings);
    session.Start();

    // The recording goes through in the buffers a live run would take.
    const bool read =
        StreamWithGaps(reader, session.Run().framesPerBuffer, session.Run().framesPerValue, gaps,
                       [&](std::span<const std::int16_t> frames, std::int64_t lostBefore) {
                           session.ProcessBuffer(frames, lostBefore);
                       });
    session.Stop();
    if (!read) {
        return ReportFileError(err, name, reader.Error());
    }
    WarnOfDroppedPassages(engine, err);
    return 0;
}

// `name` is how messages call the sound: its path, or the document and the run. A run's kept
// sound comes with the `gaps` where the live run lost sound, put back in the analysis, and with
// `resultOptions`, its own experiment for the results a picture shows (null: `options`).
int AnalyseRecording(const std::string& path, const std::string& name,
                     const MeasurementOptions& options, const PictureOptions& requestedPicture,
                     std::FILE* out, std::FILE* err, std::span<const SoundGap> gaps = {},
                     const MeasurementOptions* resultOptions = nullptr) {
    const MeasurementOptions& forResults = resultOptions != nullptr ? *resultOptions : options;
    PictureOptions picture = requestedPicture;
    picture.source = name;
    SoundFileReader reader;
    if (const int failed = OpenForAnalysis(reader, path, name, err)) {
        return failed;
    }
    if (options.TwoGates()) {
        return RunTwoGateAnalysis(reader, path, options, forResults, picture, gaps, out, err);
    }
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    if (const int failed =
            MeasureOneGate(reader, path, name, options, gaps, engine, settings, err)) {
        return failed;
    }
    std::optional<ExperimentResults> results;
    if (options.results == ResultTable::Experiment ||
        picture.ShowsResultsOf(forResults.Setup().experiment)) {
        const auto crossings = CrossingUncertaintyFromSound(path, settings, gaps, engine, err);
        results = ExperimentResultsOf(engine, forResults, crossings ? &*crossings : nullptr);
    }
    if (options.results == ResultTable::Experiment) {
        if (const int exitCode = PrintExperimentResults(*results, options, out, err);
            exitCode != 0) {
            return exitCode;
        }
    } else if (const int exitCode = PrintResults(engine, options, out, err); exitCode != 0) {
        return exitCode;
    }
    return WritePicture(engine, settings, picture, err, nullptr, nullptr,
                        results ? &*results : nullptr);
}

// The run's experiment, its parameters and the passages it leaves out, for its results, with
// each option written on the command line in their place.
void TakeSavedExperiment(const CliRequest& request, const Run& run, MeasurementOptions& options) {
    const auto given = [&request](const char* name) { return request.givenOptions.contains(name); };
    const ExperimentSetup& saved = run.experiment;
    ExperimentSetup& setup = options.experiment;
    const auto take = [&](const char* name, const char* uncertainty, double* value,
                          const Measured& savedValue, Measured& into) {
        if (value != nullptr && !given(name)) {
            *value = savedValue.value;
        }
        if (!given(uncertainty)) {
            into.uncertainty = savedValue.uncertainty;
        }
    };
    take("--flag-length", "--flag-length-uncertainty", nullptr, saved.flagLength, setup.flagLength);
    take("--pendulum-length", "--pendulum-length-uncertainty", &options.pendulumLength,
         saved.pendulumLength, setup.pendulumLength);
    take("--stripe-spacing", "--stripe-spacing-uncertainty", &options.stripeSpacing,
         saved.stripeSpacing, setup.stripeSpacing);
    take("--pulley-radius", "--pulley-radius-uncertainty", &setup.pulleyRadius.value,
         saved.pulleyRadius, setup.pulleyRadius);
    take("--gate-distance", "--gate-distance-uncertainty", nullptr, saved.gateDistance,
         setup.gateDistance);
    if (!given("--spokes")) {
        setup.spokes = saved.spokes;
    }
    if (!given("--amplitude") && !given("--amplitude-uncertainty")) {
        setup.amplitude = saved.amplitude;
    }
    if (!given("--exclude")) {
        options.leftOut = run.leftOut;
    }
    // The experiment's own parameters alone: the others stay as the options have them.
    const Experiment experiment = setup.experiment;
    if (experiment != Experiment::Pendulum) {
        options.pendulumLength = request.options.pendulumLength;
        setup.amplitude = request.options.experiment.amplitude;
    }
    if (experiment != Experiment::PicketFence) {
        options.stripeSpacing = request.options.stripeSpacing;
    }
    if (experiment != Experiment::Pulley) {
        setup.spokes = request.options.experiment.spokes;
        setup.pulleyRadius = request.options.experiment.pulleyRadius;
    }
}

// The run's saved settings, with each option written on the command line in
// place of its setting.
MeasurementOptions OptionsForRun(const CliRequest& request, const Run& run) {
    const RunSettings& saved = run.settings;
    MeasurementOptions options = request.options;
    const auto given = [&request](const char* name) { return request.givenOptions.contains(name); };
    const auto savedUnlessGiven = [&given](const char* name, auto& option, const auto& value) {
        if (!given(name)) {
            option = value;
        }
    };
    savedUnlessGiven("--mode", options.mode, saved.processingMode);
    savedUnlessGiven("--decimation", options.decimation, saved.decimation);
    savedUnlessGiven("--averages", options.averages, saved.averages);
    savedUnlessGiven("--threshold", options.threshold, saved.threshold);
    savedUnlessGiven("--hysteresis", options.hysteresis, saved.hysteresis);
    savedUnlessGiven("--flag-length", options.flagLength, saved.flagLength);
    savedUnlessGiven("--pendulum", options.pendulum, saved.pendulum);
    savedUnlessGiven("--triggered", options.triggered, saved.triggered);
    savedUnlessGiven("--invert", options.invert, saved.invert);
    savedUnlessGiven("--clock-ppm", options.clockPpm, saved.clockPpm);
    savedUnlessGiven("--clock-ppm-uncertainty", options.clockPpmUncertainty,
                     saved.clockPpmUncertainty);
    savedUnlessGiven("--gates", options.gates, saved.twoGates ? 2 : 1);
    // Two gates print their pairs unless another table is asked for.
    if (options.TwoGates() && !given("--table")) {
        options.results = ResultTable::Gates;
    }
    if (saved.twoGates) {
        if (!given("--gate-distance")) {
            options.gateDistance = saved.gateDistance;
        }
        if (!given("--threshold-b")) {
            options.thresholdB = saved.thresholdB;
        }
        if (!given("--hysteresis-b")) {
            options.hysteresisB = saved.hysteresisB;
        }
    }
    if (!given("--experiment")) {
        options.experiment.experiment = run.experiment.experiment;
    }
    ApplyExperimentDefaults(options, request.givenOptions);
    if (options.results == ResultTable::Experiment) {
        TakeSavedExperiment(request, run, options);
    }
    return options;
}

// Joins the numbers in the order of the runs, such as "1, 2, 4", for the message about an unknown
// run.
std::string RunNumbers(const std::vector<Run>& runs) {
    std::string numbers;
    for (const Run& run : runs) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(run.number);
    }
    return numbers;
}

// analyze DOCUMENT --run N: the run's sound, taken out of the document, with its
// settings.
int AnalyseDocumentRun(const CliRequest& request, std::FILE* out, std::FILE* err) {
    const std::string& document = request.recording;
    const TemporaryFolder folder;
    if (folder.path.empty()) {
        return ReportFailure(err,
                             "cannot make a temporary folder for the run's sound: " + folder.error);
    }
    const auto opened = DocumentFile::Open(document, folder.path);
    if (!opened.error.empty()) {
        return ReportFailure(err, opened.error);
    }
    if (opened.runs.empty()) {
        return ReportFileError(err, document, "the document holds no runs");
    }
    const auto run =
        std::find_if(opened.runs.begin(), opened.runs.end(),
                     [&](const Run& candidate) { return candidate.number == request.run; });
    if (run == opened.runs.end()) {
        return ReportFileError(err, document,
                               "there is no run " + std::to_string(request.run) +
                                   " (its runs: " + RunNumbers(opened.runs) + ")");
    }
    const std::string name = document + " (run " + std::to_string(request.run) + ")";
    if (!run->soundDamage.empty()) {
        return ReportFileError(err, name,
                               "the run's sound is damaged (" + run->soundDamage +
                                   "), so it cannot be analysed; its tables are in the document");
    }
    if (run->sound.file.empty()) {
        return ReportFileError(err, name, "the run kept no sound, so it cannot be analysed");
    }
    // The tables then end where the sound did, not where the run did.
    if (!run->soundComplete) {
        std::fprintf(err,
                     "%s: warning: %s: its sound is incomplete (the keeping ended before the "
                     "run did), so passages after %.3f s of its %.3f s are not analysed\n",
                     CliName, name.c_str(),
                     static_cast<double>(run->sound.frames) / run->settings.TrueRate(),
                     run->LengthSeconds());
    }
    const MeasurementOptions options = OptionsForRun(request, *run);
    if (const std::string problem = CheckResultOptions(options); !problem.empty()) {
        std::fprintf(err, "%s: %s (run %d has %s)\n", CliName, problem.c_str(), request.run,
                     run->settings.twoGates ? "two gates" : "one gate");
        return 2;
    }
    PictureOptions picture = request.picture;
    picture.documentRun = *run;
    // Whatever table is printed, the results plot and the report show the run's results: its
    // experiment with its parameters and passages left out.
    MeasurementOptions resultOptions = options;
    if (options.results != ResultTable::Experiment) {
        resultOptions.results = ResultTable::Experiment;
        TakeSavedExperiment(request, *run, resultOptions);
    }
    return AnalyseRecording(run->sound.file.string(), name, options, picture, out, err,
                            run->sound.gaps, &resultOptions);
}

}  // namespace

int AnalyseIntoRun(const std::string& path, const MeasurementOptions& options, Run& run,
                   std::FILE* err) {
    SoundFileReader reader;
    if (const int failed = OpenForAnalysis(reader, path, path, err)) {
        return failed;
    }
    const std::int64_t frames = reader.Frames();
    if (options.TwoGates()) {
        TwoGateMeasurement gates;
        if (const int failed = MeasureTwoGates(reader, path, options, {}, gates, err)) {
            return failed;
        }
        WarnOfDroppedPassages(gates.engineA, err);
        WarnOfDroppedPassages(gates.engineB, err);
        if (const std::string problem = gates.Problem(); !problem.empty()) {
            std::fprintf(err, "%s: warning: %s: %s\n", CliName, path.c_str(), problem.c_str());
        }
        run.settings = RunSettings::From(gates.settings, gates.engineA, &gates.engineB);
        run.settings.twoGates = true;
        run.tables = CrossingTables::ReadFrom(gates.engineA);
        run.tablesB = CrossingTables::ReadFrom(gates.engineB);
    } else {
        MeasurementEngine engine(1000);
        AcquisitionSettings settings;
        if (const int failed =
                MeasureOneGate(reader, path, path, options, {}, engine, settings, err)) {
            return failed;
        }
        run.settings = RunSettings::From(settings, engine);
        run.settings.twoGates = false;
        run.tables = CrossingTables::ReadFrom(engine);
    }
    run.experiment = options.Setup();
    run.leftOut = options.leftOut;
    run.lengthFrames = frames;
    run.soundComplete = true;
    run.sound.file = path;
    run.sound.frames = frames;
    run.recordingName = Run::RecordingNameOf(path);
    // When the recording began, as far as its file tells: it was last written when it ended.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    const auto now = std::chrono::system_clock::now();
    const auto end = error ? now : std::chrono::file_clock::to_sys(written);
    run.startTime = std::chrono::time_point_cast<std::chrono::milliseconds>(end) -
                    std::chrono::milliseconds(frames * 1000 / std::max(run.settings.sampleRate, 1));
    return 0;
}

int RunAnalysis(const CliRequest& request, std::FILE* out, std::FILE* err) {
    // Done first, so that a long recording is not analysed for a picture that cannot be written.
    if (const int exitCode = RefuseUnwritablePicture(request.picture, err); exitCode != 0) {
        return exitCode;
    }
    // Run numbers above 0 select a document's run; otherwise the recording is opened as a sound
    // file and its path also serves as its name in messages.
    if (request.run > 0) {
        return AnalyseDocumentRun(request, out, err);
    }
    return AnalyseRecording(request.recording, request.recording, request.options, request.picture,
                            out, err);
}

}  // namespace sonotime
