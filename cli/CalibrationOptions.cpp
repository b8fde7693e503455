/*
 * Declares the options of calibrate on a CLI11 command and converts the text of --reference to and
 * from a ClockReferenceChoice. AddCalibrationOptions binds the options to the caller's
 * CalibrationOptions, which must live until parsing is over; Parse serves both the check and the
 * callback of --reference.
 */
#include "CalibrationOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "AcquisitionSettings.h"
#include "OptionChecks.h"

namespace sonotime {
namespace {

constexpr const char* ReferenceGroup = "Reference";

// A tone must lie below half the lowest rate to be heard at all.
constexpr double MaxToneHertz = AcquisitionSettings::SampleRates.front() / 2.0;

}  // namespace

// The system clock has no name here: it is what remains when the option is absent.
std::optional<ClockReferenceChoice> ClockReferenceChoice::Parse(const std::string& text) {
    if (text == "pps") {
        return ClockReferenceChoice{Kind::Pulses, 0.0};
    }
    constexpr std::string_view tone = "tone:";
    if (!text.starts_with(tone)) {
        return std::nullopt;
    }
    double hertz = 0.0;
    const char* const first = text.data() + tone.size();
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, hertz);
    // The number must fill the rest of the text, so "tone:1000x" is refused because `end` stops at
    // the x, and "tone:" because there are no digits. from_chars also reads "inf" and "nan", which
    // the finiteness test turns away.
    if (error != std::errc() || end != last || !std::isfinite(hertz) || hertz <= 0.0 ||
        hertz >= MaxToneHertz) {
        return std::nullopt;
    }
    return ClockReferenceChoice{Kind::Tone, hertz};
}

std::string ClockReferenceChoice::Text() const {
    switch (kind) {
        case Kind::Pulses:
            return "1 PPS on the right channel";
        case Kind::Tone: {
            char text[64];
            // Six significant digits are kept: 1000 prints as "1000", 997.1234 as "997.123".
            std::snprintf(text, sizeof text, "tone of %g Hz on the right channel", toneHertz);
            return text;
        }
        // Leaves the switch for the shared return, which also gives the function a result after
        // the last case.
        case Kind::SystemClock:
            break;
    }
    return "system clock";
}

void AddCalibrationOptions(CLI::App& calibrate, CalibrationOptions& options) {
    calibrate
        .add_option("--seconds", options.seconds,
                    "how long to measure, " + NumberText(CalibrationOptions::MinSeconds) + " to " +
                        NumberText(CalibrationOptions::MaxSeconds) + " (default " +
                        NumberText(CalibrationOptions::DefaultSeconds) +
                        ";\nthe longer, the closer)")
        ->type_name("N")
        ->check(NumberFrom(CalibrationOptions::MinSeconds, CalibrationOptions::MaxSeconds,
                           "a number of seconds"));
    // The check compares the text with the names of the supported rates before it is converted, so
    // the callback sees no other rate.
    calibrate
        .add_option_function<int>(
            "--rate", [&options](int rate) { options.sampleRate = rate; },
            "the input's nominal frames per second (default " +
                std::to_string(AcquisitionSettings::DefaultSampleRate) + ")")
        ->type_name(JoinNames(SampleRateNames(), "|"))
        ->check(OneOf(SampleRateNames()));
    calibrate
        .add_option_function<std::string>(
            "--reference",
            [&options](const std::string& text) {
                // CLI11 runs the check first, so Parse has already succeeded on this text and the
                // result holds a value.
                options.reference = *ClockReferenceChoice::Parse(text);
            },
            "measure against a 1 PPS pulse or a tone of HZ hertz on\n"
            "the right channel of FILE (or of the input without\n"
            "FILE), in place of the system clock")
        ->type_name("pps|tone:HZ")
        ->check(CLI::Validator(
            [](std::string& text) {
                return ClockReferenceChoice::Parse(text)
                           ? std::string()
                           : "must be pps or tone:HZ with HZ a frequency below " +
                                 NumberText(MaxToneHertz) + " Hz, not '" + text + "'";
            },
            ""))
        ->group(ReferenceGroup);
    calibrate.add_option("FILE", options.recording, "a stereo recording with the reference")
        ->type_name("");
}

}  // namespace sonotime
