#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AcquisitionSettings.h"
#include "ExportText.h"
#include "MeasurementEngine.h"
#include "TableFormat.h"

namespace sonotime {

// Results computed from the crossing tables, printed in place of a layout.
enum class ResultTable { None, Statistics, PicketFence };

// The options that say how a measurement is reduced, detected and printed.
struct MeasurementOptions {
    ProcessingMode mode = ProcessingMode::Raw;
    int decimation = AcquisitionSettings::DefaultDecimation;
    int averages = AcquisitionSettings::DefaultAverages;
    double threshold = 0.1;
    double hysteresis = 0.01;
    double flagLength = 0.022;  // metres
    bool pendulum = false;
    bool triggered = false;
    bool invert = false;
    ExportLayout table = ExportLayout::CrossingTable;
    // Only for a recording (`analyze`): threshold and hysteresis derived from the
    // two levels its signal sits at, in place of `threshold` and `hysteresis`.
    bool autoThreshold = false;
    // Only for a live measurement (`record`): the capture rate, unset for the
    // default (44100, or a recording's own rate), and where the sound comes from.
    std::optional<int> sampleRate;
    std::string source = "default";
    // What is computed from the crossings and how tables are written; a length
    // of 0 means the option was not given.
    ResultTable results = ResultTable::None;
    TableFormat format = TableFormat::Tsv;
    double pendulumLength = 0.0;  // metres
    double stripeSpacing = 0.0;   // metres
    // Only for `record`: the WAV file that keeps the run's sound, empty for none.
    std::string keepPath;

    // Copies the options into the settings and the engine, as the program does
    // before a start.
    void ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const;
};

// The result of reading a command line: the options and the positional
// arguments, or a message that says which option is wrong and why.
struct ParsedCommandLine {
    MeasurementOptions options;
    std::vector<std::string> positional;
    bool help = false;
    std::string error;  // empty when the command line is valid
};

// Which options a command takes: the live ones (`--rate`, `--source`) only with
// a live measurement.
enum class OptionSet { Analysis, LiveMeasurement };

// Reads `--name value`, `--name=value` and the flags; anything not starting with
// "--" is positional ("-" alone too).
ParsedCommandLine ParseMeasurementOptions(const std::vector<std::string>& arguments,
                                          OptionSet optionSet = OptionSet::Analysis);

// The options' lines of the usage text.
const char* MeasurementOptionsHelp();
const char* LiveOptionsHelp();
const char* AnalysisOptionsHelp();

}  // namespace sonotime
