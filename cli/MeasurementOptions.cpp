#include "MeasurementOptions.h"

#include "OptionValue.h"
#include "ResultOutput.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace sonotime {
namespace {

std::optional<int> ParseInteger(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseNumber(const std::string& text) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Each option with a value checks and stores it, or returns what was expected.
using ValueSetter = std::function<std::string(const std::string&, MeasurementOptions&)>;

ValueSetter IntegerIn(int low, int high, int MeasurementOptions::*field) {
    return [=](const std::string& text, MeasurementOptions& options) -> std::string {
        const auto value = ParseInteger(text);
        if (!value || *value < low || *value > high) {
            return "an integer from " + std::to_string(low) + " to " + std::to_string(high);
        }
        options.*field = *value;
        return {};
    };
}

ValueSetter NumberWhere(bool (*valid)(double), const char* range,
                        double MeasurementOptions::*field) {
    return [=](const std::string& text, MeasurementOptions& options) -> std::string {
        const auto value = ParseNumber(text);
        if (!value || !valid(*value)) {
            return range;
        }
        options.*field = *value;
        return {};
    };
}

template <class T>
ValueSetter OneOf(std::map<std::string, T> choices, const char* names,
                  T MeasurementOptions::*field) {
    return [=](const std::string& text, MeasurementOptions& options) -> std::string {
        const auto found = choices.find(text);
        if (found == choices.end()) {
            return std::string("one of ") + names;
        }
        options.*field = found->second;
        return {};
    };
}

// A layout of the engine's data, or results computed from the crossings.
ValueSetter TableChoice() {
    return [](const std::string& text, MeasurementOptions& options) -> std::string {
        static const std::map<std::string, ExportLayout> layouts = {
            {"crossings", ExportLayout::CrossingTable},
            {"history", ExportLayout::History},
            {"capture", ExportLayout::TriggeredCapture},
            {"mean", ExportLayout::Mean}};
        static const std::map<std::string, ResultTable> results = {
            {"stats", ResultTable::Statistics}, {"picket", ResultTable::PicketFence}};
        if (const auto layout = layouts.find(text); layout != layouts.end()) {
            options.table = layout->second;
            options.results = ResultTable::None;
        } else if (const auto result = results.find(text); result != results.end()) {
            options.results = result->second;
        } else {
            return "one of crossings, history, capture, mean, stats, picket";
        }
        return {};
    };
}

const std::map<std::string, ValueSetter>& ValueOptions() {
    static const std::map<std::string, ValueSetter> options = {
        {"--mode", OneOf<ProcessingMode>({{"raw", ProcessingMode::Raw},
                                          {"average", ProcessingMode::Average},
                                          {"fourier", ProcessingMode::FourierAmplitude},
                                          {"fm", ProcessingMode::FmDemodulation}},
                                         "raw, average, fourier, fm", &MeasurementOptions::mode)},
        {"--decimation",
         IntegerIn(AcquisitionSettings::MinDecimation, AcquisitionSettings::MaxDecimation,
                   &MeasurementOptions::decimation)},
        {"--averages", IntegerIn(AcquisitionSettings::MinAverages, AcquisitionSettings::MaxAverages,
                                 &MeasurementOptions::averages)},
        {"--threshold", NumberWhere([](double v) { return v >= -1 && v <= 20000; },
                                    "a number from -1 to 20000", &MeasurementOptions::threshold)},
        {"--hysteresis", NumberWhere([](double v) { return v >= 0 && v <= 10000; },
                                     "a number from 0 to 10000", &MeasurementOptions::hysteresis)},
        // A flag longer than a lab bench is a typing error.
        {"--flag-length", NumberWhere([](double v) { return v > 0 && v <= 10; },
                                      "a number of metres greater than 0 and at most 10",
                                      &MeasurementOptions::flagLength)},
        {"--table", TableChoice()},
        {"--format", OneOf<TableFormat>({{"tsv", TableFormat::Tsv},
                                         {"csv", TableFormat::Csv},
                                         {"csv-semicolon", TableFormat::CsvSemicolon}},
                                        "tsv, csv, csv-semicolon", &MeasurementOptions::format)},
        {"--pendulum-length",
         NumberWhere([](double v) { return v > 0; }, "a number of metres greater than 0",
                     &MeasurementOptions::pendulumLength)},
        {"--stripe-spacing",
         NumberWhere([](double v) { return v > 0; }, "a number of metres greater than 0",
                     &MeasurementOptions::stripeSpacing)},
    };
    return options;
}

ValueSetter SampleRate() {
    return [](const std::string& text, MeasurementOptions& options) -> std::string {
        const auto value = ParseInteger(text);
        if (!value || (*value != 11025 && *value != 22050 && *value != 44100)) {
            return "one of 11025, 22050, 44100";
        }
        options.sampleRate = *value;
        return {};
    };
}

ValueSetter Source() {
    return [](const std::string& text, MeasurementOptions& options) -> std::string {
        if (text.empty()) {
            return "default, demo or the path of a recording";
        }
        options.source = text;
        return {};
    };
}

ValueSetter KeepPath() {
    return [](const std::string& text, MeasurementOptions& options) -> std::string {
        if (text.empty()) {
            return "the path of the WAV file to write";
        }
        options.keepPath = text;
        return {};
    };
}

const std::map<std::string, ValueSetter>& LiveValueOptions() {
    static const std::map<std::string, ValueSetter> options = {
        {"--rate", SampleRate()},
        {"--source", Source()},
        {"--keep", KeepPath()},
    };
    return options;
}

const ValueSetter* FindValueOption(const std::map<std::string, ValueSetter>& options,
                                   const std::string& name) {
    const auto found = options.find(name);
    return found == options.end() ? nullptr : &found->second;
}

const std::map<std::string, bool MeasurementOptions::*>& FlagOptions() {
    static const std::map<std::string, bool MeasurementOptions::*> flags = {
        {"--pendulum", &MeasurementOptions::pendulum},
        {"--triggered", &MeasurementOptions::triggered},
        {"--invert", &MeasurementOptions::invert},
    };
    return flags;
}

const std::map<std::string, bool MeasurementOptions::*>& AnalysisFlagOptions() {
    static const std::map<std::string, bool MeasurementOptions::*> flags = {
        {"--auto-threshold", &MeasurementOptions::autoThreshold},
    };
    return flags;
}

// The flag `name` of `optionSet`, or null.
bool MeasurementOptions::*FindFlag(const std::string& name, OptionSet optionSet) {
    if (const auto flag = FlagOptions().find(name); flag != FlagOptions().end()) {
        return flag->second;
    }
    if (optionSet == OptionSet::Analysis) {
        if (const auto flag = AnalysisFlagOptions().find(name);
            flag != AnalysisFlagOptions().end()) {
            return flag->second;
        }
    }
    return nullptr;
}

}  // namespace

void MeasurementOptions::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const {
    settings.processingMode = mode;
    settings.decimation = decimation;
    settings.averages = averages;
    settings.amplitudeSign = invert ? -1.0 : 1.0;
    const auto lock = engine.Lock();
    engine.threshold = threshold;
    engine.hysteresis = hysteresis;
    engine.distance = flagLength;
    engine.SetPendulumMode(pendulum);
    engine.triggeredMode = triggered;
}

ParsedCommandLine ParseMeasurementOptions(const std::vector<std::string>& arguments,
                                          OptionSet optionSet) {
    ParsedCommandLine parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--help") {
            parsed.help = true;
            continue;
        }
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (const auto flag = FindFlag(name, optionSet)) {
            if (equals != std::string::npos) {
                parsed.error = name + " takes no value";
                return parsed;
            }
            parsed.options.*flag = true;
            continue;
        }
        const ValueSetter* setter = FindValueOption(ValueOptions(), name);
        if (setter == nullptr && optionSet == OptionSet::LiveMeasurement) {
            setter = FindValueOption(LiveValueOptions(), name);
        }
        if (setter == nullptr) {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        const std::optional<std::string> value = TakeOptionValue(arguments, i, equals);
        if (!value) {
            parsed.error = name + " needs a value";
            return parsed;
        }
        if (const std::string expected = (*setter)(*value, parsed.options); !expected.empty()) {
            parsed.error = WrongOptionValue(name, expected, *value);
            return parsed;
        }
    }
    if (!parsed.help) {
        parsed.error = CheckResultOptions(parsed.options);
    }
    return parsed;
}

const char* MeasurementOptionsHelp() {
    return "  --mode raw|average|fourier|fm    processing mode                 (default raw)\n"
           "  --decimation N                   4..441                          (default 44)\n"
           "  --averages N                     1..100                          (default 1)\n"
           "  --threshold X                    -1..20000                       (default 0.1)\n"
           "  --hysteresis X                   0..10000                        (default 0.01)\n"
           "  --flag-length M                  flag length (m), 0 < M <= 10    (default 0.022)\n"
           "  --pendulum                       record every other passage\n"
           "  --triggered                      stop recording crossings when the captured window "
           "is full\n"
           "  --invert                         amplitude sign -1\n"
           "  --table crossings|history|capture|mean|stats|picket              (default "
           "crossings)\n"
           "                                   stats: N, mean, deviation, standard error, minimum\n"
           "                                   and maximum of the intervals and the speeds;\n"
           "                                   picket: a striped card's velocities and their line\n"
           "  --pendulum-length L              with stats: g = 4 pi^2 L / T^2 from the mean "
           "period\n"
           "                                   T (small-angle formula), L in metres, > 0\n"
           "  --stripe-spacing S               with picket: metres from stripe to stripe, > 0\n"
           "  --format tsv|csv|csv-semicolon   tab-separated; CSV with full stops; CSV with\n"
           "                                   semicolons and decimal commas  (default tsv)\n";
}

const char* AnalysisOptionsHelp() {
    return "  --auto-threshold                 threshold midway between the two levels the\n"
           "                                   signal sits at, hysteresis 5 % of their distance\n"
           "                                   (both printed on stderr; in place of --threshold\n"
           "                                   and --hysteresis)\n";
}

const char* LiveOptionsHelp() {
    return "  --rate 11025|22050|44100         frames per second (default 44100; a recording's "
           "own)\n"
           "  --source default|demo|FILE       the sound card's default input, the simulated "
           "gate,\n"
           "                                   or a recording replayed in real time (default "
           "default)\n"
           "  --keep FILE.wav                  keep the run's sound in FILE.wav, written as it "
           "comes\n";
}

}  // namespace sonotime
