#pragma once

#include <optional>
#include <string>

#include "TableFormat.h"

namespace CLI {
class App;
}

namespace sonotime {

// What `calibrate` measures the sound card's rate against: the system's clock, the leading
// edges of a 1 PPS pulse, or a tone of known frequency, on the right channel (the left is the
// gate's).
struct ClockReferenceChoice {
    enum class Kind { SystemClock, Pulses, Tone };
    Kind kind = Kind::SystemClock;
    double toneHertz = 0.0;

    // "pps" or "tone:HZ" (HZ a positive number below half the lowest rate); nothing otherwise.
    static std::optional<ClockReferenceChoice> Parse(const std::string& text);
    // For the table's reference column: "1 PPS on the right channel", "tone of 1000 Hz on the
    // right channel".
    std::string Text() const;
};

// The options of `calibrate`.
struct CalibrationOptions {
    // Shorter than this is not worth keeping; tests run the command's own function for less.
    static constexpr double MinSeconds = 60.0;
    static constexpr double DefaultSeconds = 600.0;
    static constexpr double MaxSeconds = 86400.0;
    // Measured from the input, the reference channel is kept in memory.
    static constexpr double MaxReferenceSeconds = 3600.0;

    double seconds = DefaultSeconds;
    std::optional<int> sampleRate;  // unset: the default rate
    ClockReferenceChoice reference;
    std::string recording;  // with a reference: the recording to read, empty for the input
    TableFormat format = TableFormat::Tsv;
};

// Declares calibrate's options on its command; they fill `options`.
void AddCalibrationOptions(CLI::App& calibrate, CalibrationOptions& options);

}  // namespace sonotime
