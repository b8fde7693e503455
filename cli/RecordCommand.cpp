#include "RecordCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "AudioSource.h"
#include "CliCommandLine.h"
#include "CliUsage.h"
#include "ExperimentOutput.h"
#include "InputChannel.h"
#include "KeptRecording.h"
#include "LiveMeasurement.h"
#include "MeasurementOptions.h"
#include "PictureOutput.h"
#include "RecordingDevice.h"
#include "RecordingRate.h"
#include "ResultOutput.h"
#include "SoundFileReader.h"
#include "StandardErrorSilencer.h"
#include "TwoGateMeasurement.h"

namespace sonotime {
namespace {

// Opens the recording to be replayed, once, and checks it before anything runs:
// it plays at its own rate (unless --rate says otherwise, which the device then
// refuses), and that rate must be one a measurement can be sized for.
std::unique_ptr<AudioDevice> OpenCheckedRecording(const MeasurementOptions& options,
                                                  AcquisitionSettings& settings,
                                                  std::string& failure) {
    const std::string& path = options.source;
    auto reader = std::make_unique<SoundFileReader>();
    if (!reader->Open(path)) {
        failure = "cannot open the recording " + path + ": " + reader->Error();
        return nullptr;
    }
    if (const std::string problem = RecordingSampleRateProblem(reader->SampleRate());
        !problem.empty()) {
        failure = "the recording " + path + ": " + problem;
        return nullptr;
    }
    if (!options.sampleRate) {
        settings.sampleRate = reader->SampleRate();
    }
    return std::make_unique<RecordingDevice>(path, std::move(reader));
}

// The sound card's pace against the system clock, said when it is far off.
void WarnOfFarOffRate(const LiveMeasurement& live, std::FILE* err) {
    if (const auto rate = live.FarOffRate()) {
        std::fprintf(err, "%s: warning: %s (sonotime-cli calibrate)\n", CliName,
                     FarOffRateText(*rate).c_str());
        std::fflush(err);
    }
}

}  // namespace

int RunRecordCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::vector<std::string> commandLine{"record"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    CliRequest request;
    if (const auto exitCode = ParseCliCommandLine(commandLine, request, out, err)) {
        return *exitCode;
    }
    return RunRecording(request, out, err);
}

int RunRecording(const CliRequest& request, std::FILE* out, std::FILE* err) {
    if (const int exitCode = RefuseUnwritablePicture(request.picture, err); exitCode != 0) {
        return exitCode;
    }
    const MeasurementOptions& options = request.options;
    const double seconds = request.seconds;

    // One gate is gate A alone.
    TwoGateMeasurement gates;
    AcquisitionSettings& settings = gates.settings;
    MeasurementEngine& engine = gates.engineA;
    settings.sampleRate = options.sampleRate.value_or(AcquisitionSettings::DefaultSampleRate);
    std::unique_ptr<AudioDevice> device;
    if (AudioSource::IsRecording(options.source)) {
        std::string failure;
        device = OpenCheckedRecording(options, settings, failure);
        if (!device) {
            return ReportFailure(err, failure);
        }
    } else {
        device = AudioSource::Open(options.source, settings);
    }
    if (options.TwoGates()) {
        if (const std::string problem =
                TwoGateInputProblem(device->InputChannels(), device->Name());
            !problem.empty()) {
            return ReportFailure(err, problem);
        }
    }
    gates.Configure(options, settings.sampleRate);
    // Declared before the run so that it outlives the capture thread.
    KeptRecording kept;
    LiveMeasurement live(engine, settings);
    if (options.TwoGates()) {
        live.SetSecondGate(&gates.engineB, &gates.passages);
    }
    if (!options.keepPath.empty()) {
        if (!kept.Create(options.keepPath, settings.sampleRate)) {
            return ReportFailure(
                err, "cannot create the kept recording " + options.keepPath + ": " + kept.Error());
        }
        live.SetFrameSink(&kept);
    }
    const auto frameLimit = static_cast<std::int64_t>(std::ceil(seconds * settings.sampleRate));
    if (const DeviceStatus status = live.StartMeasurement(*device, {}, frameLimit); !status.Ok()) {
        if (!options.keepPath.empty()) {
            // Nothing was measured, so nothing is kept.
            kept.Finish();
            std::error_code ignored;
            std::filesystem::remove(options.keepPath, ignored);
        }
        return ReportFailure(err, status.error);
    }
    if (!live.Warning().empty()) {
        std::fprintf(err, "%s: warning: %s\n", CliName, live.Warning().c_str());
    }
    // The run ends after SECONDS of sound; a source that stops early or stalls
    // ends it too. The margin covers the devices' start-up.
    const auto patience = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 2000)) +
                          std::chrono::seconds(10);
    // The sound card's library prints its own lines ("Expression ... failed") on
    // standard error when a device goes away, and may go on printing them from a
    // thread of its own until the program ends; the reason stated below says it once.
    std::optional<StandardErrorSilencer> quiet(std::in_place);
    // A sound card far off its rate is said as soon as the check can tell, not after an hour.
    bool rateChecked = options.source != AudioSource::SoundCard;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool ended = false;
    while (!rateChecked && !ended && std::chrono::steady_clock::now() < deadline) {
        ended = live.WaitUntilEnded(std::chrono::milliseconds(200));
        if (!ended && live.RateCheckReady()) {
            WarnOfFarOffRate(live, err == stderr ? quiet->Unsilenced() : err);
            rateChecked = true;
        }
    }
    if (!ended) {
        ended = live.WaitUntilEnded(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline - std::chrono::steady_clock::now(),
                     std::chrono::steady_clock::duration::zero())));
    }
    live.StopMeasurement();
    if (ended && live.Failure().empty()) {
        quiet.reset();
    } else if (err == stderr) {
        err = quiet->Unsilenced();
    }
    if (!rateChecked) {
        WarnOfFarOffRate(live, err);
    }
    kept.Finish();
    if (const std::string keptWarning = kept.Warning(); !keptWarning.empty()) {
        std::fprintf(err, "%s: warning: %s\n", CliName, keptWarning.c_str());
    }
    // A source that fails or stalls ends the run early, but what was measured until
    // then is printed all the same before the reason.
    std::string failure = live.Failure();
    if (!ended && failure.empty()) {
        failure = device->Name() + " delivered only " +
                  std::to_string(live.FramesReduced() / settings.sampleRate) + " s of sound in " +
                  std::to_string(patience.count() / 1000) + " s";
    }
    const CaptureLoss loss = live.Loss();
    if (loss.gaps > 0) {
        std::fprintf(err,
                     "%s: warning: the machine was too busy to take the sound in time: sound "
                     "was lost %lld times (%lld frames, %s in all); passages inside the gaps are "
                     "missing, times after them stay true\n",
                     CliName, static_cast<long long>(loss.gaps),
                     static_cast<long long>(loss.lostFrames),
                     FormatLostDuration(loss.LostSeconds()).c_str());
    }
    if (loss.deviceOverflows > 0) {
        std::fprintf(err,
                     "%s: warning: %s lost input %lld times before handing it over; times after "
                     "it may be early\n",
                     CliName, device->Name().c_str(), static_cast<long long>(loss.deviceOverflows));
    }
    if (live.InputWentFlat()) {
        std::fprintf(err, "%s: warning: %s (every value it delivered was the same)\n", CliName,
                     FlatInputWatch::Notice);
    }
    // How sure each crossing is comes from the run's sound, when it was kept whole.
    const bool soundAtHand = !options.keepPath.empty() && loss.gaps == 0;
    std::optional<ExperimentResults> results;
    if (options.results == ResultTable::Experiment ||
        request.picture.ShowsResultsOf(options.Setup().experiment)) {
        if (options.TwoGates()) {
            // Both gates' from one reading of the kept sound, its values in a scratch file
            // rather than in memory, as analyze reads a recording of two gates.
            std::optional<BothGatesUncertainty> crossings;
            if (soundAtHand) {
                crossings =
                    CrossingUncertaintyFromSound(options.keepPath, settings, {}, gates, err,
                                                 std::filesystem::temp_directory_path().string());
            }
            results =
                TwoGateExperimentResultsOf(gates, options, crossings ? &crossings->a : nullptr,
                                           crossings ? &crossings->b : nullptr);
        } else {
            std::optional<CrossingUncertainty> crossings;
            if (soundAtHand) {
                crossings =
                    CrossingUncertaintyFromSound(options.keepPath, settings, {}, engine, err);
            }
            results = ExperimentResultsOf(engine, options, crossings ? &*crossings : nullptr);
        }
    }
    if (options.TwoGates()) {
        if (const std::string problem = gates.Problem(); !problem.empty()) {
            std::fprintf(err, "%s: warning: %s\n", CliName, problem.c_str());
        }
    } else {
        // The gates table keeps every passage of both gates; one gate's tables may not.
        WarnOfDroppedPassages(engine, err);
    }
    if (options.results == ResultTable::Experiment) {
        if (const int exitCode = PrintExperimentResults(*results, options, out, err);
            exitCode != 0) {
            return exitCode;
        }
    } else if (options.TwoGates()) {
        if (const int exitCode = PrintGateResults(gates.Pairing(options), options, out, err);
            exitCode != 0) {
            return exitCode;
        }
    } else if (const int exitCode = PrintResults(engine, options, out, err); exitCode != 0) {
        return exitCode;
    }
    if (!failure.empty()) {
        std::fflush(out);
        return ReportFailure(err, failure);
    }
    const ExperimentResults* plotted = results ? &*results : nullptr;
    return options.TwoGates()
               ? WritePicture(engine, settings, request.picture, err, &gates.engineB,
                              &gates.passages, plotted)
               : WritePicture(engine, settings, request.picture, err, nullptr, nullptr, plotted);
}

}  // namespace sonotime
