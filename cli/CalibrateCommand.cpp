/*
 * Measures how far a sound card's true sample rate lies from its nominal one and prints the figure
 * as a table of one row. RunCalibrateCommand reads the arguments and hands the options to
 * RunCalibration, which takes one of three paths: a recording measured against the reference in
 * it, a live capture against the system clock, or a live capture whose right channel is kept and
 * measured against a reference afterwards. The figures of all three go to PrintTable, which turns
 * a failed calibration into a message and an exit code.
 */
#include "CalibrateCommand.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "AcquisitionSettings.h"
#include "ChannelRecorder.h"
#include "CliCommandLine.h"
#include "CliUsage.h"
#include "ClockCalibrationCapture.h"
#include "DelimitedTable.h"
#include "PortAudioDevice.h"
#include "ReferenceMeasurement.h"
#include "StandardErrorSilencer.h"
#include "SystemClockStatus.h"

namespace sonotime {
namespace {

constexpr int RightChannel = 1;

// Shows the figures converging on a terminal, once a second, on one line.
void ShowProgress(std::FILE* err, const ClockCalibrationCapture& capture, double seconds) {
    const ClockCalibration now = capture.Current();
    if (now.Ok()) {
        // The carriage return writes over the previous text, and the trailing blanks wipe what is
        // left of a longer one.
        std::fprintf(err, "\rcalibrating: %.0f of %.0f s, %+.2f +- %.2f ppm   ",
                     capture.ElapsedSeconds(), seconds, now.ppm, now.uncertaintyPpm);
    } else {
        std::fprintf(err, "\rcalibrating: %.0f of %.0f s   ", capture.ElapsedSeconds(), seconds);
    }
    std::fflush(err);
}

// Captures for `seconds` (or until the input fails), then stops.
void CaptureFor(ClockCalibrationCapture& capture, double seconds, std::FILE* err) {
    // Only a terminal gets the progress line; a log file would fill up with carriage returns.
    const bool showing = isatty(fileno(err)) != 0;
    // The input's first buffer may take a while to come; the capture's own clock starts then.
    const auto patience = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000)) +
                          std::chrono::seconds(10);
    // Three things end the wait: the input stops, the capture's own clock reaches `seconds`, or
    // the deadline passes. For 600 s the deadline is 610 s after the call, so an input that
    // delivers nothing cannot hold the command for ever.
    while (!capture.Stopped() && std::chrono::steady_clock::now() < patience) {
        const double elapsed = capture.ElapsedSeconds();
        if (elapsed >= seconds) {
            break;
        }
        if (showing) {
            ShowProgress(err, capture, seconds);
        }
        // Sleeps for the time left, within limits. With 0.25 s to go that is 250 ms on a terminal
        // but 200 ms otherwise; with less than a millisecond to go the lower limit of 1 ms keeps
        // the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<long long>(
            static_cast<long long>((seconds - elapsed) * 1000), 1, showing ? 1000 : 200)));
    }
    if (showing) {
        std::fputs("\n", err);
    }
}

int PrintTable(const ClockCalibration& calibration, const std::string& reference,
               TableFormat format, std::FILE* out, std::FILE* err) {
    if (!calibration.Ok()) {
        return ReportFailure(err, "cannot calibrate the clock: " + calibration.problem);
    }
    const std::string text = BuildCalibrationTable(calibration, reference, format);
    std::fwrite(text.data(), 1, text.size(), out);
    // Text may still sit in the stream's buffer, so a write error can show up as late as this
    // flush.
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace

int RunCalibrateCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // The parser expects the whole command line and finds the command by its first word.
    std::vector<std::string> commandLine{"calibrate"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    CliRequest request;
    // A value ends the command, 0 after printed help included; without one the request is ready.
    if (const auto exitCode = ParseCliCommandLine(commandLine, request, out, err)) {
        return *exitCode;
    }
    return RunCalibration(request.calibration, out, err);
}

std::string BuildCalibrationTable(const ClockCalibration& calibration, const std::string& reference,
                                  TableFormat format) {
    DelimitedTable table(format);
    table.Text("nominal rate").Text("measured rate").Text("ppm").Text("uncertainty ppm");
    table.Text("seconds").Text("reference").EndRow();
    // The cells must keep the order of the header above. Four decimals of the rate resolve 0.0001
    // Hz, about 0.002 ppm at 48000 Hz, which matches the three decimals of the ppm.
    table.Integer(calibration.nominalRate)
        .Fixed(calibration.measuredRate, 4)
        .Fixed(calibration.ppm, 3)
        .Fixed(calibration.uncertaintyPpm, 3)
        .Fixed(calibration.seconds, 1)
        .Text(reference)
        .EndRow();
    return table.Take();
}

int RunCalibration(const CalibrationOptions& options, std::FILE* out, std::FILE* err,
                   AudioDevice* device) {
    const ClockReferenceChoice& reference = options.reference;
    const bool againstSystemClock = reference.kind == ClockReferenceChoice::Kind::SystemClock;
    if (!options.recording.empty()) {
        return PrintTable(MeasureRecordingAgainstReference(options.recording, reference),
                          reference.Text(), options.format, out, err);
    }
    // Filled only when the caller gave no device. It is declared ahead of the capture and so
    // destroyed after it, since `device` points into it.
    std::optional<PortAudioDevice> soundCard;
    if (device == nullptr) {
        device = &soundCard.emplace();
    }
    const std::int32_t rate = options.sampleRate.value_or(AcquisitionSettings::DefaultSampleRate);
    // The figure belongs to the card it was measured on: named as the window keeps it.
    const std::string input = soundCard ? soundCard->InputName() : std::string();
    std::fprintf(err, "%s: calibrating %s at %d Hz\n", CliName,
                 input.empty() ? device->Name().c_str() : ("the input \"" + input + "\"").c_str(),
                 rate);
    ChannelRecorder referenceChannel;
    if (!againstSystemClock) {
        // The room is set aside before the capture starts: 600 s at 48000 Hz are 28,800,000
        // frames.
        referenceChannel.Allocate(RightChannel,
                                  static_cast<std::int64_t>(std::ceil(options.seconds * rate)));
    }
    // Read before the capture: what the system clock is worth over it.
    const SystemClockStatus clockStatus = SystemClockStatus::Read();
    ClockCalibrationCapture capture;
    if (const DeviceStatus status = capture.Start(*device, rate, options.seconds,
                                                  againstSystemClock ? nullptr : &referenceChannel);
        !status.Ok()) {
        return ReportFailure(err, status.error);
    }
    ClockCalibration calibration;
    {
        // The sound card's library prints notes of its own when a device goes away; the reason
        // given below says it once.
        StandardErrorSilencer quiet;
        CaptureFor(capture, options.seconds, quiet.Unsilenced());
        calibration = capture.Finish();
    }
    // With a reference, the capture's own calibration serves only to tell whether the capture went
    // well; the printed figures come from the second measurement below.
    if (!calibration.Ok() || againstSystemClock) {
        return PrintTable(calibration, clockStatus.Text(), options.format, out, err);
    }
    const std::span<const std::int16_t> samples = referenceChannel.Samples();
    const ReferenceChannelPass pass =
        [samples](const std::function<void(std::span<const double>)>& visit) -> std::string {
        std::vector<double> piece(4096);
        for (std::size_t first = 0; first < samples.size(); first += piece.size()) {
            // The last piece may be short: 10,000 samples go out as 4096, 4096 and 1808.
            const std::size_t count = std::min(piece.size(), samples.size() - first);
            for (std::size_t i = 0; i < count; ++i) {
                piece[i] = samples[first + i] / 32768.0;
            }
            // The buffer is filled again for the next piece, so a visitor must not keep the span.
            visit(std::span(piece).first(count));
        }
        return {};
    };
    return PrintTable(MeasureAgainstReference(pass, rate, reference), reference.Text(),
                      options.format, out, err);
}

}  // namespace sonotime
