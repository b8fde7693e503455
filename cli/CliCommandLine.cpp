/*
 * Turns the arguments of sonotime-cli into a CliRequest, or into printed help, the version or a
 * usage error. ParseCliCommandLine builds a Declaration, whose CLI11 options write into the
 * request while parsing and check single values on the way. It then notes the command and the
 * options given, fills in defaults that depend on several options, and has CommandLineProblem
 * judge the line as a whole. The request must outlive the Declaration and may be partly filled
 * when parsing fails. The name tables at the top serve help, checks and conversions alike, which
 * keeps the three in step.
 */
#include "CliCommandLine.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <utility>

#include "CliUsage.h"
#include "DetectorSettings.h"
#include "ExperimentOptions.h"
#include "KeptRecording.h"
#include "OptionChecks.h"
#include "ResultOutput.h"
#include "RunsOptions.h"
#include "SettingNames.h"

namespace sonotime {
namespace {

// A day is more than any light-gate experiment needs.
constexpr double MaxSeconds = 86400.0;

// A list of pairs and not a map, because the help shows the names in this order. The lists are so
// short that a linear search is enough.
template <class T>
using Choices = std::vector<std::pair<std::string, T>>;

// The names a document stores too, in the order of the help.
template <class T, std::size_t N>
Choices<T> ChoicesOf(const std::array<std::pair<T, std::string_view>, N>& names) {
    Choices<T> choices;
    // The source arrays hold the value first and the choices the name first, so the pairs are
    // turned round here.
    for (const auto& [value, name] : names) {
        choices.emplace_back(std::string(name), value);
    }
    return choices;
}

// Built once at start-up and constant from then on, so the pointers that ValueNamed returns into
// these lists stay valid.
const Choices<ProcessingMode> Modes = ChoicesOf(ProcessingModeNames);
const Choices<TableFormat> Formats = {{"tsv", TableFormat::Tsv},
                                      {"csv", TableFormat::Csv},
                                      {"csv-semicolon", TableFormat::CsvSemicolon}};
// A layout of the engine's data, or results computed from the crossings.
const Choices<ExportLayout> Layouts = {{"crossings", ExportLayout::CrossingTable},
                                       {"history", ExportLayout::History},
                                       {"capture", ExportLayout::TriggeredCapture},
                                       {"mean", ExportLayout::Mean}};
// No name may stand both here and in Layouts: --table looks through Layouts first, so the entry
// here could not be reached.
const Choices<ResultTable> Results = {{"stats", ResultTable::Statistics},
                                      {"picket", ResultTable::PicketFence},
                                      {"gates", ResultTable::Gates},
                                      {"results", ResultTable::Experiment}};
const Choices<InputChannel> Channels = ChoicesOf(InputChannelNames);

// Feeds both the value shown in the help and the check of an option, so a choice added to a list
// appears in both.
template <class T>
std::vector<std::string> NamesOf(const Choices<T>& choices) {
    std::vector<std::string> names;
    for (const auto& choice : choices) {
        names.push_back(choice.first);
    }
    return names;
}

// Gives null for an unknown name. Most callbacks dereference the result at once, which holds
// because their option's check admits only NamesOf the same list and CLI11 runs the check before
// the callback. A new option must keep that pairing of list and check.
template <class T>
const T* ValueNamed(const Choices<T>& choices, const std::string& name) {
    for (const auto& choice : choices) {
        if (choice.first == name) {
            return &choice.second;
        }
    }
    return nullptr;
}

// Layouts come before results, as in the list that --table's check builds.
std::string TableNames() {
    std::vector<std::string> names = NamesOf(Layouts);
    for (const std::string& name : NamesOf(Results)) {
        names.push_back(name);
    }
    return JoinNames(names, "|");
}

// The wording shared by options with a closed range. The limits are passed in from the settings'
// constants, so the help follows when a constant changes.
std::string RangeHelp(double min, double max, double fallback) {
    return NumberText(min) + " to " + NumberText(max) + " (default " + NumberText(fallback) + ")";
}

const char* const MeasurementGroup = "Measurement";
const char* const TableGroup = "Tables";
const char* const PictureGroup = "Picture of the display";
const char* const SourceGroup = "Sound source";
const char* const TwoGatesGroup = "Two gates (gate A on the left channel, gate B on the right)";

// How the sound is reduced and detected.
void AddDetectorOptions(CLI::App& command, MeasurementOptions& options) {
    // Options whose value is a name go through a callback, since the field holds an enumerator and
    // not text. Those with a plain number are bound to the field itself; when such an option is
    // absent the field keeps the default it was made with.
    command
        .add_option_function<std::string>(
            "--mode",
            [&options](const std::string& name) { options.mode = *ValueNamed(Modes, name); },
            "processing mode (default raw)")
        ->type_name(JoinNames(NamesOf(Modes), "|"))
        ->check(OneOf(NamesOf(Modes)))
        ->group(MeasurementGroup);
    // The help takes its range from AcquisitionSettings and the check takes its from SettingRules,
    // so the two must describe the same limits.
    command
        .add_option(
            "--decimation", options.decimation,
            "frames in one carrier period, " + RangeHelp(AcquisitionSettings::MinDecimation,
                                                         AcquisitionSettings::MaxDecimation,
                                                         AcquisitionSettings::DefaultDecimation))
        ->type_name("N")
        ->check(IntegerFrom(SettingRules::Decimation))
        ->group(MeasurementGroup);
    command
        .add_option(
            "--averages", options.averages,
            "carrier periods in one value, " + RangeHelp(AcquisitionSettings::MinAverages,
                                                         AcquisitionSettings::MaxAverages,
                                                         AcquisitionSettings::DefaultAverages))
        ->type_name("N")
        ->check(IntegerFrom(SettingRules::Averages))
        ->group(MeasurementGroup);
    command
        .add_option("--threshold", options.threshold,
                    "level of the detector, " + RangeHelp(DetectorSettings::MinThreshold,
                                                          DetectorSettings::MaxThreshold,
                                                          DetectorSettings::DefaultThreshold))
        ->type_name("X")
        ->check(NumberFrom(SettingRules::Threshold))
        ->group(MeasurementGroup);
    command
        .add_option("--hysteresis", options.hysteresis,
                    "half-width of the dead band, " +
                        RangeHelp(DetectorSettings::MinHysteresis, DetectorSettings::MaxHysteresis,
                                  DetectorSettings::DefaultHysteresis))
        ->type_name("X")
        ->check(NumberFrom(SettingRules::Hysteresis))
        ->group(MeasurementGroup);
    command
        .add_option("--flag-length", options.flagLength,
                    "flag length in metres, " + RangeHelp(DetectorSettings::MinFlagLength,
                                                          DetectorSettings::MaxFlagLength,
                                                          DetectorSettings::DefaultFlagLength))
        ->type_name("M")
        ->check(NumberFrom(SettingRules::FlagLength, "a number of metres"))
        ->group(MeasurementGroup);
    // A ppm is a millionth: 50 ppm are 2.4 frames a second at 48000 Hz, or 0.03 s over ten
    // minutes.
    command
        .add_option("--clock-ppm", options.clockPpm,
                    "the sound card's clock correction from calibrate, in\n"
                    "ppm: times follow its true rate, " +
                        RangeHelp(SettingRules::ClockPpm.min, SettingRules::ClockPpm.max, 0.0))
        ->type_name("X")
        ->check(NumberFrom(SettingRules::ClockPpm, "a number of ppm"))
        ->group(MeasurementGroup);
    command
        .add_option("--clock-ppm-uncertainty", options.clockPpmUncertainty,
                    "how sure that correction is (calibrate's uncertainty),\n"
                    "in ppm: the results' clock part, " +
                        RangeHelp(SettingRules::ClockPpmUncertainty.min,
                                  SettingRules::ClockPpmUncertainty.max,
                                  AcquisitionSettings::DefaultClockPpmUncertainty))
        ->type_name("U")
        ->check(NumberFrom(SettingRules::ClockPpmUncertainty, "a number of ppm"))
        ->group(MeasurementGroup);
    command
        .add_option_function<std::string>(
            "--channel",
            [&options](const std::string& name) { options.channel = *ValueNamed(Channels, name); },
            "the channel the gate is on (default left)")
        ->type_name(JoinNames(NamesOf(Channels), "|"))
        ->check(OneOf(NamesOf(Channels)))
        ->group(MeasurementGroup);
    // CLI11 would otherwise take "--pendulum=false" as a way to switch the flag off. With
    // overrides disabled it throws an ArgumentMismatch, which ReasonFor words as "--pendulum takes
    // no value".
    command.add_flag("--pendulum", options.pendulum, "record every other passage")
        ->disable_flag_override()
        ->group(MeasurementGroup);
    command
        .add_flag("--triggered", options.triggered,
                  "stop recording crossings when the captured window is full")
        ->disable_flag_override()
        ->group(MeasurementGroup);
    command.add_flag("--invert", options.invert, "amplitude sign -1")
        ->disable_flag_override()
        ->group(MeasurementGroup);
}

// What is printed.
void AddParameterOptions(CLI::App& command, MeasurementOptions& options);
void AddAllPassagesOption(CLI::App& command, MeasurementOptions& options);

// The help lists a group's options in the order they are declared, so the two helpers declared
// above are called at the places where their options should appear. AddRunsOptions calls the same
// helpers without the rest of this function, since runs has a --table of its own.
void AddTableOptions(CLI::App& command, MeasurementOptions& options) {
    command
        .add_option_function<std::string>(
            "--table",
            [&options](const std::string& name) {
                // The choice is spread over two fields. A layout must also set `results` back to
                // None, or a computed table chosen earlier would stay in force. A result name
                // leaves `table` as it was.
                if (const ExportLayout* layout = ValueNamed(Layouts, name)) {
                    options.table = *layout;
                    options.results = ResultTable::None;
                } else {
                    options.results = *ValueNamed(Results, name);
                }
            },
            "what is printed (default crossings, gates with\n"
            "--gates 2); stats: N, mean, deviation, standard\n"
            "error, minimum and maximum of the intervals and the\n"
            "speeds, or of the pairs' tAB, vA, vB, vAB and a;\n"
            "picket: a striped card's velocities and their line;\n"
            "gates: a row for each pair of entries at A and B\n"
            "(tA, tB, tAB, vA, vB, vAB, a, direction), an entry\n"
            "without a partner alone; results: the experiment's\n"
            "results with their uncertainty and its parts")
        ->type_name(TableNames())
        ->check(OneOf([] {
            // The names are joined in a function called on the spot, because OneOf takes one list
            // and the callback above looks in two.
            std::vector<std::string> names = NamesOf(Layouts);
            for (const std::string& name : NamesOf(Results)) {
                names.push_back(name);
            }
            return names;
        }()))
        ->group(TableGroup);
    AddParameterOptions(command, options);
    command
        .add_option_function<std::string>(
            "--format",
            [&options](const std::string& name) { options.format = *ValueNamed(Formats, name); },
            "tab-separated; CSV with full stops; CSV with\n"
            "semicolons and decimal commas (default tsv)")
        ->type_name(JoinNames(NamesOf(Formats), "|"))
        ->check(OneOf(NamesOf(Formats)))
        ->group(TableGroup);
    AddAllPassagesOption(command, options);
}

// The experiments' lengths the tables of the statistics and of a picket fence take as well.
void AddParameterOptions(CLI::App& command, MeasurementOptions& options) {
    // Worked by the formula in the help, a length of 1 m and a mean period of 2.006 s give g =
    // 39.478 / 4.024, about 9.81 m/s^2.
    command
        .add_option("--pendulum-length", options.pendulumLength,
                    "with stats or --experiment pendulum: the pendulum's length\n"
                    "L in metres (pivot to the bob's centre), > 0; stats give\n"
                    "g = 4 pi^2 L / T^2 from the mean period T (small-angle formula)")
        ->type_name("L")
        ->check(PositiveNumber("a number of metres"))
        ->group(TableGroup);
    command
        .add_option("--stripe-spacing", options.stripeSpacing,
                    "with picket or --experiment picket: metres from stripe to\n"
                    "stripe, > 0")
        ->type_name("S")
        ->check(PositiveNumber("a number of metres"))
        ->group(TableGroup);
}

void AddAllPassagesOption(CLI::App& command, MeasurementOptions& options) {
    // The number in the help is read from the engine's own limit, so it cannot drift from it.
    command
        .add_flag("--all-passages", options.allPassages,
                  "keep every passage in the tables and the results\n"
                  "(default: the newest " +
                      std::to_string(MeasurementEngine::MaxCrossings) +
                      "; the window keeps every passage)")
        ->disable_flag_override()
        ->group(TableGroup);
}

// The second gate's settings.
void AddTwoGateOptions(CLI::App& command, MeasurementOptions& options) {
    command
        .add_option("--gates", options.gates, "1, or 2 for two gates on a stereo input (default 1)")
        ->type_name("1|2")
        ->check(IntegerFrom(SettingRules::Gates))
        ->group(TwoGatesGroup);
    command
        .add_option("--gate-distance", options.gateDistance,
                    "with --gates 2: metres from gate A to gate B, " +
                        NumberText(DetectorSettings::MinGateDistance) + " to " +
                        NumberText(DetectorSettings::MaxGateDistance))
        ->type_name("M")
        ->check(NumberFrom(SettingRules::GateDistance, "a number of metres"))
        ->group(TwoGatesGroup);
    // Runs only when the option is given. Otherwise the field keeps its initial state, which is
    // what lets gate B follow gate A's setting, as the help promises.
    command
        .add_option_function<double>(
            "--threshold-b", [&options](double value) { options.thresholdB = value; },
            "gate B's own level (default --threshold's)")
        ->type_name("X")
        ->check(NumberFrom(SettingRules::Threshold))
        ->group(TwoGatesGroup);
    command
        .add_option_function<double>(
            "--hysteresis-b", [&options](double value) { options.hysteresisB = value; },
            "gate B's own dead band (default --hysteresis')")
        ->type_name("X")
        ->check(NumberFrom(SettingRules::Hysteresis))
        ->group(TwoGatesGroup);
}

// The picture file, and its size as a PNG or SVG.
CLI::Option* AddPictureFileOption(CLI::App& command, PictureOptions& picture,
                                  const std::string& description) {
    // Handed back to the caller so that options which make sense only with a picture can be tied
    // to it with needs(); CLI11 then refuses them when --picture is missing.
    CLI::Option* pictureOption =
        command
            .add_option_function<std::string>(
                "--picture",
                [&picture](const std::string& path) {
                    // Path and format are set together, because later checks such as the one for
                    // --report look at the format alone. It comes from the ending of the name.
                    picture.path = path;
                    picture.format = *PictureFormatOf(path);
                },
                description)
            ->type_name("FILE.png|.svg|.pdf")
            ->check(CLI::Validator(
                [](std::string& path) {
                    return PictureFormatOf(path)
                               ? std::string()
                               : "must be a file name ending in .png, .svg or .pdf, not '" + path +
                                     "'";
                },
                ""))
            ->group(PictureGroup);
    command
        .add_option_function<std::string>(
            "--size", [&picture](const std::string& text) { ReadPictureSize(text, picture); },
            "PNG/SVG size, each side " + std::to_string(PictureOptions::MinSide) + " to " +
                std::to_string(PictureOptions::MaxSide) + " (default " +
                std::to_string(PictureOptions::DefaultWidth) + "x" +
                std::to_string(PictureOptions::DefaultHeight) + ")")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The check reads the size into a scratch object, so text that is refused leaves
                // the request as it was. The callback reads the same text again into the real one
                // and can ignore the result, which is known to be good by then.
                PictureOptions sized;
                return ReadPictureSize(text, sized)
                           ? std::string()
                           : "must be WIDTHxHEIGHT with each side from " +
                                 std::to_string(PictureOptions::MinSide) + " to " +
                                 std::to_string(PictureOptions::MaxSide) + ", not '" + text + "'";
            },
            ""))
        ->group(PictureGroup);
    return pictureOption;
}

// What is drawn.
void AddPictureOptions(CLI::App& command, PictureOptions& picture) {
    CLI::Option* pictureOption = AddPictureFileOption(
        command, picture,
        "draw the finished measurement's display into FILE\n(PDF: one printed page, or "
        "the report)");
    // Needs --picture, but whether that names a PDF depends on two options together, so
    // CommandLineProblem tests it after parsing.
    command
        .add_flag_function(
            "--report", [&picture](std::int64_t) { picture.report = true; },
            "the PDF holds the printed report: the display, then the run's settings and\nevery "
            "row of its table")
        ->needs(pictureOption)
        ->group(PictureGroup);
    command
        .add_option_function<std::string>(
            "--display",
            [&picture](const std::string& name) {
                // The results plot is a flag beside the display mode and not a mode of its own.
                // Choosing it leaves `displayMode` alone; choosing chart, meter or crossing clears
                // the flag.
                picture.results = name == "results";
                if (!picture.results) {
                    picture.view.displayMode = *DisplayModeNamed(name);
                }
            },
            "the display to draw (default chart); results: the\n"
            "experiment's results plot")
        ->type_name("chart|meter|crossing|results")
        ->check(OneOf({"chart", "meter", "crossing", "results"}))
        ->needs(pictureOption)
        ->group(PictureGroup);
    command
        .add_option_function<std::string>(
            "--columns",
            [&picture](const std::string& text) { ReadPictureColumns(text, picture.view); },
            "the level-crossing display's columns (default all)")
        ->type_name("t,dt,v|none")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A scratch view, for the same reason as in the check of --size: a refused list
                // must not change the columns in the request.
                ViewState view;
                return ReadPictureColumns(text, view)
                           ? std::string()
                           : "must be a comma-separated list of t, dt, v, or none, not '" + text +
                                 "'";
            },
            ""))
        ->needs(pictureOption)
        ->group(PictureGroup);
}

// The options both commands take: how the sound is reduced and detected, what is printed and
// what is drawn.
void AddMeasurementOptions(CLI::App& command, CliRequest& request) {
    // Must come before AddAutoThresholdOption on the same command, which refers to options
    // declared here by name.
    AddDetectorOptions(command, request.options);
    AddTableOptions(command, request.options);
    AddTwoGateOptions(command, request.options);
    AddExperimentOptions(command, request);
    AddPictureOptions(command, request.picture);
}

void AddAutoThresholdOption(CLI::App& command, MeasurementOptions& options) {
    CLI::Option* automatic = command
                                 .add_flag("--auto-threshold", options.autoThreshold,
                                           "threshold midway between the two levels the\n"
                                           "signal sits at, hysteresis 5 % of their distance\n"
                                           "(both printed on stderr; in place of --threshold\n"
                                           "and --hysteresis; each gate's own with --gates 2)")
                                 ->disable_flag_override()
                                 ->group(MeasurementGroup);
    // Both ways of setting the detector at once leave the user guessing which one counted.
    automatic->excludes("--threshold")->excludes("--hysteresis");
    // excludes() looks an option up by its name at once and throws when it is not there. The
    // detector's and the second gate's options must therefore have been declared on this command
    // already.
    automatic->excludes("--threshold-b")->excludes("--hysteresis-b");
}

void AddAnalysisOptions(CLI::App& analyze, CliRequest& request) {
    AddAutoThresholdOption(analyze, request.options);
    // The check admits only numbers from 1 up, so a `run` of 0 can stand for a plain recording.
    // CommandLineProblem relies on that when it puts off the check of the result options.
    analyze
        .add_option("--run", request.run,
                    "analyse run N of the Sonotime document FILE with the\n"
                    "settings it was measured with; options given here\n"
                    "take the place of those settings")
        ->type_name("N")
        ->check(PositiveInteger("a run number"))
        ->group(SourceGroup);
    // Not marked as required, so that a missing FILE passes CLI11 and is reported in this
    // program's own words by CommandLineProblem. The empty type name keeps CLI11's word for the
    // kind of value out of the help.
    analyze.add_option("FILE", request.recording, "the recording (or document) to read")
        ->type_name("");
}

void AddLiveOptions(CLI::App& record, CliRequest& request) {
    MeasurementOptions& options = request.options;
    record
        .add_option_function<int>(
            "--rate", [&options](int rate) { options.sampleRate = rate; },
            "frames per second (default " + std::to_string(AcquisitionSettings::DefaultSampleRate) +
                "; a recording's own)")
        ->type_name(JoinNames(SampleRateNames(), "|"))
        ->check(OneOf(SampleRateNames()))
        ->group(SourceGroup);
    // The default in the help is the value the field holds at this moment, so the request must
    // still be fresh when the options are declared.
    record
        .add_option("--source", options.source,
                    "the sound card's default input, the simulated gate,\n"
                    "or a recording replayed in real time (default " +
                        options.source + ")")
        ->type_name("default|demo|FILE")
        ->check(NotEmpty("default, demo or the path of a recording"))
        ->group(SourceGroup);
    record
        .add_option("--keep", options.keepPath,
                    "keep the run's sound in FILE (.wav or .flac), written as it comes")
        ->type_name("FILE.wav")
        ->check(CLI::Validator(
            [](std::string& path) {
                // The run's tables go to standard output; its sound cannot go there too.
                if (path == "-") {
                    return std::string("must name a file; standard output takes the tables");
                }
                // Refuses only an empty path. The ending is judged in CommandLineProblem, after
                // the test that the file is not the recording being replayed.
                return path.empty() ? std::string("must be the path of the WAV file to write")
                                    : std::string();
            },
            ""))
        ->group(SourceGroup);
    // Zero, negative numbers and more than a day (86400 s) are refused here as a bad value.
    // Leaving the argument out is a different mistake, reported in CommandLineProblem.
    record.add_option("SECONDS", request.seconds, "how much sound to measure")
        ->type_name("")
        ->check(PositiveNumberUpTo(MaxSeconds));
}

// The --format of a command that prints one table of its own.
void AddTableFormatOption(CLI::App& command, TableFormat& format) {
    // No group is set, so the option lands in CLI11's default group. AnalysisOptionWithoutAdd
    // therefore has to let it through by name.
    command
        .add_option_function<std::string>(
            "--format", [&format](const std::string& name) { format = *ValueNamed(Formats, name); },
            "tab-separated; CSV with full stops; CSV with\n"
            "semicolons and decimal commas (default tsv)")
        ->type_name(JoinNames(NamesOf(Formats), "|"))
        ->check(OneOf(NamesOf(Formats)));
}

// More than a heading: AnalysisOptionWithoutAdd lets an option of runs stand without --add when it
// is in this group or in the pictures' group. Moving an option to another group changes when it is
// accepted.
const char* const RunsGroup = "Results over runs";

// The keys come from RunsFit itself, so a new law shows up in the help and the check of --fit
// without a change here.
std::vector<std::string> LawKeys() {
    std::vector<std::string> keys;
    for (const RunsLaw law : RunsFit::All()) {
        keys.emplace_back(RunsFit::KeyOf(law));
    }
    return keys;
}

// Declares runs in two halves: first what works on a document as it is, then the options for
// analysing the recording of --add. The second half reuses the helpers of analyze and record and
// writes into the same `options`, so an added run is described with the same words.
void AddRunsOptions(CLI::App& runs, CliRequest& request) {
    RunsOptions& wanted = request.runs;
    runs.add_option("DOCUMENT", request.document, "the document to read (or, with --add, make)")
        ->type_name("");
    AddTableFormatOption(runs, request.options.format);
    runs.add_option_function<std::string>(
            "--table",
            [&wanted](const std::string& name) {
                wanted.table =
                    name == "results" ? RunsOptions::Table::Results : RunsOptions::Table::Runs;
            },
            "runs: a row a run with its settings (default);\n"
            "results: a row a run with its value of the varied\n"
            "quantity and its main result (period, a, v, tAB)\n"
            "with their uncertainties, and whether a fit takes it")
        ->type_name("runs|results")
        ->check(OneOf({"runs", "results"}))
        ->group(RunsGroup);
    runs.add_option_function<std::string>(
            "--fit", [&wanted](const std::string& key) { wanted.fit = *RunsFit::Keyed(key); },
            "fit the results against the varied quantity and\n"
            "print the parameters after the results: a line, a\n"
            "line through the origin, y = c x^k, y^2, y against\n"
            "1/x or sin x (degrees); a pendulum's square gives g")
        ->type_name(JoinNames(LawKeys(), "|"))
        ->check(OneOf(LawKeys()))
        ->group(RunsGroup);
    // expected(1) and allow_extra_args(false) make the option take one text at a time. A list
    // option would otherwise go on collecting, and in "runs --set-value 3=0.5 DOCUMENT" it would
    // swallow the document. TakeAll replaces the program's default of keeping the last value, so
    // that repeated options add up.
    runs.add_option_function<std::vector<std::string>>(
            "--set-value",
            [&wanted](const std::vector<std::string>& texts) {
                for (const std::string& text : texts) {
                    std::string ignored;
                    // The check has read this text before and reported what was wrong with it, so
                    // here the reading succeeds and the message has no use.
                    wanted.values.push_back(*ReadRunValue(text, ignored));
                }
            },
            "write run RUN's value of the varied quantity (and\n"
            "its uncertainty) into the document; repeatable")
        ->type_name("RUN=VALUE[:U]")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                return ReadRunValue(text, problem) ? std::string() : problem;
            },
            ""))
        ->group(RunsGroup);
    runs.add_option_function<std::string>(
            "--quantity",
            [&wanted](const std::string& label) {
                // As with --set-value, a label that cannot be read was refused by the check before
                // this callback runs.
                std::string ignored;
                wanted.quantity = *VariedQuantity::FromLabel(label, ignored);
            },
            "write the varied quantity's name and unit into the\n"
            "document, as \"L [m]\"")
        ->type_name("\"NAME [UNIT]\"")
        ->check(CLI::Validator(
            [](std::string& label) {
                std::string problem;
                return VariedQuantity::FromLabel(label, problem) ? std::string() : problem;
            },
            ""))
        ->group(RunsGroup);
    runs.add_option("--add", wanted.add,
                    "analyse the recording FILE with the options below\n"
                    "(as analyze does) and add it as a new run; makes\n"
                    "DOCUMENT when there is none")
        ->type_name("FILE")
        ->check(NotEmpty("the path of a recording"))
        ->group(RunsGroup);
    // The graph of results over runs; the only picture a document's runs have.
    CLI::Option* picture = AddPictureFileOption(
        runs, request.picture,
        "draw the graph of the results against the varied\nquantity with the law of --fit "
        "(default line)\ninto FILE");
    // There is one display to choose, so the callback has nothing to store. The option still
    // checks its value and, through needs(), that a picture is asked for.
    runs.add_option_function<std::string>(
            "--display", [](const std::string&) {},
            "the picture to draw: runs, the graph of results\nover runs (the default)")
        ->type_name("runs")
        ->check(OneOf({"runs"}))
        ->needs(picture)
        ->group(PictureGroup);
    // The analysis of --add: analyze's options but its tables and pictures.
    AddDetectorOptions(runs, request.options);
    // These two are called singly because AddTableOptions would declare --table and --format a
    // second time on runs, and CLI11 throws when a name is already taken.
    AddParameterOptions(runs, request.options);
    AddAllPassagesOption(runs, request.options);
    AddTwoGateOptions(runs, request.options);
    AddExperimentOptions(runs, request);
    AddAutoThresholdOption(runs, request.options);  // after the options it excludes
}

// The options of --add's analysis that were given without it.
std::string AnalysisOptionWithoutAdd(const CLI::App& runs, const CliRequest& request) {
    // With --add the analysis options have a recording to act on, and nothing is out of place.
    if (!request.runs.add.empty()) {
        return {};
    }
    for (const CLI::Option* option : runs.get_options()) {
        const std::string group = option->get_group();
        // What belongs to runs itself is passed over: by group where it has one of its own, by
        // name for the three that do not. The first other option found is reported, so "runs
        // DOCUMENT --threshold 0.4" gives "--threshold is for the analysis of --add FILE".
        if (option->count() > 0 && group != RunsGroup && group != PictureGroup &&
            !option->get_name().empty() && option->get_name() != "--format" &&
            option->get_name() != "DOCUMENT" && option->get_name() != "--help") {
            return option->get_name() + " is for the analysis of --add FILE";
        }
    }
    return {};
}

// The help as a user reads it: an option's value is named by its kind alone ("--threshold X"),
// and the one argument of a command is shown as needed, which it is, unless the command takes
// it or not (calibrate's FILE): then in brackets.
class HelpFormatter : public CLI::Formatter {
  public:
    // The flag says whether the command's argument may be left out, which changes its look in the
    // usage line: "FILE" or "[FILE]". The column is wide enough for long names with their values.
    explicit HelpFormatter(bool argumentOptional = false) : argumentOptional(argumentOptional) {
        column_width(36);
    }
    // Flags have a type size of 0 and get no text after their name. For other options the base
    // class would add such things as defaults and needed options, which the descriptions here tell
    // in words.
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 ? std::string() : " " + option->get_type_name();
    }
    // Asks for the positional name, since the usage line shows arguments and not options.
    std::string make_option_usage(const CLI::Option* option) const override {
        const std::string name = option->get_name(true);
        return argumentOptional ? "[" + name + "]" : name;
    }

  private:
    bool argumentOptional;
};

// The command line's declaration: both commands share the request, since only one is used.
struct Declaration {
    // The program owns its commands; the four pointers below borrow them and hold as long as this
    // object does.
    CLI::App program{"Sonotime turns the sound card into a light-gate timer.", CliName};
    CLI::App* analyze = nullptr;
    CLI::App* record = nullptr;
    CLI::App* runs = nullptr;
    CLI::App* calibrate = nullptr;

    explicit Declaration(CliRequest& request) {
        // As with most programs, an option given twice takes its last value.
        program.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        // The version and help flags, the default for repeated options and the formatter are set
        // before the first add_subcommand, because a command copies such settings from its parent
        // when it is made.
        program.set_version_flag("--version", std::string(CliName) + " " + SONOTIME_VERSION,
                                 "print the version and exit");
        program.set_help_flag("-h,--help", "print this help and exit");
        // Unknown words are collected instead of making CLI11 throw, and CommandLineProblem
        // reports them in plainer terms.
        program.allow_extras();
        // At most one command may be given. None at all is let through here, so that
        // ParseCliCommandLine can say that a command is needed.
        program.require_subcommand(0, 1);
        program.formatter(std::make_shared<HelpFormatter>());
        program.footer(
            "Run 'sonotime-cli analyze --help' or 'sonotime-cli record --help' for their options.");
        analyze = program.add_subcommand("analyze", "reduce a recording and print its tables");
        analyze->footer(
            "analyze reduces a recording (WAV, FLAC, AIFF, ... at its own sample rate, the\n"
            "channel --channel chooses, or both with --gates 2) exactly as a live\n"
            "measurement would and prints a table as tab-separated text.");
        record =
            program.add_subcommand("record", "measure from the sound card and print the tables");
        record->footer(
            "record measures SECONDS from the sound card (or another source) and prints\n"
            "the same tables as analyze; with --gates 2 the demo source is a cart running\n"
            "down a ramp through two gates 0.5 m apart.");
        runs = program.add_subcommand("runs", "list the runs of a Sonotime document");
        runs->footer(
            "runs prints one row a run: its number, start, length, rate, passages, sound\n"
            "and the settings it was measured with; --table results and --fit print the\n"
            "results over runs. --set-value, --quantity and --add write into the document\n"
            "first, replacing it whole only once the new one is complete.");
        runs->allow_extras();
        AddRunsOptions(*runs, request);
        calibrate = program.add_subcommand(
            "calibrate", "measure the sound card's true sample rate and print it");
        calibrate->footer(
            "calibrate captures from the sound card's input for --seconds and measures its\n"
            "true rate against the system clock (worth what its synchronisation is worth;\n"
            "the reference column says), or against a 1 PPS pulse or a tone of known\n"
            "frequency on the right channel of the input or of FILE. 10 minutes give the\n"
            "rate to about a tenth of a ppm.");
        calibrate->allow_extras();
        // Without FILE it measures the input.
        calibrate->formatter(std::make_shared<HelpFormatter>(true));
        AddCalibrationOptions(*calibrate, request.calibration);
        AddTableFormatOption(*calibrate, request.calibration.format);
        // Both commands get option objects of their own that write into the same fields. This
        // works because only one of them can be parsed in a call.
        for (CLI::App* command : {analyze, record}) {
            command->allow_extras();
            AddMeasurementOptions(*command, request);
        }
        // Has to follow the loop above: --auto-threshold names options that the loop declares.
        AddAnalysisOptions(*analyze, request);
        AddLiveOptions(*record, request);
    }
};

// Writing the kept recording over the recording being replayed would destroy the source of
// the run.
bool KeepsOverTheSource(const MeasurementOptions& options) {
    // Compares the files and not the spelling of their paths, so a link or a relative path to the
    // source is recognised too. When the file to keep does not exist yet, the call reports an
    // error through `code` and returns false, which is the right answer: nothing can be
    // overwritten.
    std::error_code code;
    return !options.keepPath.empty() && AudioSource::IsRecording(options.source) &&
           std::filesystem::equivalent(options.source, options.keepPath, code);
}

// Tells a mistyped option from a value. "-x" and "--tabel" count as options; "-5" and "-.5" are
// numbers, and a lone "-" is an ordinary word.
bool LooksLikeOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-' && !std::isdigit(argument[1]) &&
           argument[1] != '.';
}

// CLI11 names what it refuses in its own words; where they are less plain than a user needs,
// the reason is said again. Checked values are refused as "NAME: must be ...".
std::string ReasonFor(const CLI::ParseError& error) {
    std::string text = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // Only the first ": " separates the name from the reason; a later one belongs to the
        // reason and stays. "--threshold: must be a number" becomes "--threshold must be a
        // number".
        if (const auto colon = text.find(": "); colon != std::string::npos) {
            text.replace(colon, 2, " ");
        }
        return text;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // Both rewordings hang on the exact endings of CLI11's messages. If an ending no longer
        // matches, the message falls through to the end of the function and is shown as the
        // library wrote it.
        if (text.ends_with(" missing")) {  // "--threshold: 1 required X missing"
            return text.substr(0, text.find(':')) + " needs a value";
        }
        if (text.ends_with(" was given a disallowed flag override")) {  // "pendulum was ..."
            return "--" + text.substr(0, text.find(' ')) + " takes no value";
        }
    }
    return text;
}

// The reason in one line and where the options are told, for the command as given: the help
// itself would bury the line that counts.
int ReportUsageError(std::FILE* err, const std::string& reason,
                     const std::vector<std::string>& arguments) {
    // Goes by the first argument as typed, because the error may come before the request knows its
    // command. With one of these names the user is sent to that command's options, otherwise to
    // the list of commands.
    const bool command =
        !arguments.empty() && (arguments.front() == "analyze" || arguments.front() == "record" ||
                               arguments.front() == "runs");
    std::fprintf(err, "%s: %s\nRun '%s%s --help' for the %s.\n", CliName, reason.c_str(), CliName,
                 command ? (" " + arguments.front()).c_str() : "",
                 command ? "options" : "commands");
    return 2;
}

// What is wrong with calibrate's command line beyond single values, or empty.
std::string CalibrationProblem(const CLI::App& calibrate, const CalibrationOptions& options) {
    const std::vector<std::string> rest = calibrate.remaining();
    // Unknown options are looked for before surplus words are counted. An unknown option with a
    // value can leave two words behind, as "--foo 3" does after the file, and the option is the
    // better thing to name.
    for (const std::string& word : rest) {
        if (LooksLikeOption(word)) {
            return "unknown option " + word;
        }
    }
    if (!rest.empty()) {
        return "calibrate reads at most one recording";
    }
    // The tests from here on weigh the options against each other: a recording needs a reference
    // and excludes the settings of a live input, and a reference on a live input limits the
    // length.
    const bool referenced = options.reference.kind != ClockReferenceChoice::Kind::SystemClock;
    if (!options.recording.empty() && !referenced) {
        return "a recording can be calibrated only against a reference in it: give --reference "
               "pps or --reference tone:HZ";
    }
    // Asks whether the options were typed and not what the fields hold, since `seconds` has a
    // default even when nobody gave it.
    if (!options.recording.empty() &&
        (calibrate.count("--seconds") > 0 || calibrate.count("--rate") > 0)) {
        return "--seconds and --rate are for the input: a recording is read whole at its own "
               "rate";
    }
    if (referenced && options.recording.empty() &&
        options.seconds > CalibrationOptions::MaxReferenceSeconds) {
        return "--seconds: a reference on the input is kept in memory, so at most " +
               NumberText(CalibrationOptions::MaxReferenceSeconds) + " s";
    }
    return {};
}

// What is wrong with the command line beyond single values: unknown words, a missing or extra
// argument, options that need each other. Empty when nothing is.
std::string CommandLineProblem(const Declaration& declaration, const CliRequest& request) {
    // Words left with the program itself were not taken by a command. This comes first because
    // ParseCliCommandLine also calls the function when no command was found, and then relies on
    // this branch to return before `request.command` is looked at.
    if (const auto rest = declaration.program.remaining(); !rest.empty()) {
        return LooksLikeOption(rest.front()) ? "unknown option " + rest.front()
                                             : "unknown command '" + rest.front() + "'";
    }
    if (request.command == CliCommand::Runs) {
        const std::vector<std::string> rest = declaration.runs->remaining();
        for (const std::string& word : rest) {
            if (LooksLikeOption(word)) {
                return "unknown option " + word;
            }
        }
        // Tested after the unknown options, so that a mistyped option is named rather than a
        // missing document.
        if (declaration.runs->count("DOCUMENT") == 0) {
            return "runs needs the document to read";
        }
        if (!rest.empty()) {
            return "runs reads exactly one document";
        }
        if (const std::string problem = AnalysisOptionWithoutAdd(*declaration.runs, request);
            !problem.empty()) {
            return problem;
        }
        // Each value is compared with those before it. "--set-value 3=0.5 --set-value 3=0.6" is
        // refused with "gives run 3 two values", since nothing tells which of them is meant.
        for (std::size_t i = 0; i < request.runs.values.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (request.runs.values[i].run == request.runs.values[j].run) {
                    return "--set-value gives run " + std::to_string(request.runs.values[i].run) +
                           " two values";
                }
            }
        }
        if (!request.runs.add.empty() && request.runs.add == request.document) {
            return "--add must name a recording, not the document itself";
        }
        // The result options matter only for the analysis of an added recording; without --add
        // there are none to check.
        return request.runs.add.empty() ? std::string() : CheckResultOptions(request.options);
    }
    if (request.command == CliCommand::Calibrate) {
        return CalibrationProblem(*declaration.calibrate, request.calibration);
    }
    const bool analyzing = request.command == CliCommand::Analyze;
    const CLI::App& command = analyzing ? *declaration.analyze : *declaration.record;
    const std::vector<std::string> rest = command.remaining();
    for (const std::string& word : rest) {
        if (LooksLikeOption(word)) {
            return "unknown option " + word;
        }
    }
    const char* const argument = analyzing ? "FILE" : "SECONDS";
    // Counts how often the argument was given, because the field in the request has a value either
    // way.
    if (command.count(argument) == 0) {
        return analyzing ? "analyze needs the recording to read"
                         : "record needs the number of seconds to measure";
    }
    if (!rest.empty()) {
        return analyzing ? "analyze reads exactly one recording"
                         : "record takes one number of seconds";
    }
    // Asked before the ending of the kept file is checked, so that a user about to overwrite the
    // source is told that first.
    if (KeepsOverTheSource(request.options)) {
        return "--keep must not name the recording given with --source";
    }
    if (!request.options.keepPath.empty() &&
        !KeptRecording::FileFormatFor(request.options.keepPath)) {
        return "--keep must name a .wav or .flac file, not '" + request.options.keepPath + "'";
    }
    // The format was taken from the picture's name during parsing. CLI11 has made sure by now that
    // --report came with a --picture.
    if (request.picture.report && request.picture.format != PictureFormat::Pdf) {
        return "--report needs a --picture ending in .pdf";
    }
    if (request.picture.report && request.picture.results) {
        return "--report prints the display, not the results plot";
    }
    // A document's run brings its own gates and settings: the options are checked once they
    // are merged with them.
    return request.run > 0 ? std::string() : CheckResultOptions(request.options);
}

}  // namespace

// Returns nothing when `request` is ready to be carried out. Otherwise the call has printed what
// there was to say and gives the exit code: 0 after help or version on `out`, 2 after a usage
// error on `err`. The caller should pass a fresh request, since options that are absent leave
// their fields as they were.
std::optional<int> ParseCliCommandLine(const std::vector<std::string>& arguments,
                                       CliRequest& request, std::FILE* out, std::FILE* err) {
    Declaration declaration(request);
    // CLI11 takes "--source=" for "--source" and would read the next argument as its value.
    for (const std::string& argument : arguments) {
        // The sign must be the last character and also the first of its kind: "--source=" is
        // refused with "--source needs a value", while "--quantity=a=" has an earlier one and goes
        // on to the parser.
        if (argument.starts_with("--") && argument.find('=') == argument.size() - 1) {
            return ReportUsageError(err, argument.substr(0, argument.size() - 1) + " needs a value",
                                    arguments);
        }
    }
    // CLI11 reads the arguments from the back.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // Values are checked and written into the request inside this call. Help and version also
    // arrive as exceptions, and their types derive from ParseError, so they have to be caught
    // ahead of it or they would be reported as errors. After a command's --help, help() gives the
    // text of that command.
    try {
        declaration.program.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(declaration.program.help().c_str(), out);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::fprintf(out, "%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        return ReportUsageError(err, ReasonFor(error), arguments);
    }
    if (declaration.analyze->parsed() || declaration.record->parsed()) {
        const bool analyzing = declaration.analyze->parsed();
        request.command = analyzing ? CliCommand::Analyze : CliCommand::Record;
        for (const CLI::Option* option :
             (analyzing ? declaration.analyze : declaration.record)->get_options()) {
            // A field cannot show whether its value was typed or is the default, so the names of
            // the given options are kept beside the values. ApplyExperimentDefaults is handed them
            // further down.
            if (option->count() > 0) {
                request.givenOptions.insert(option->get_name());
            }
        }
    } else if (declaration.runs->parsed()) {
        request.command = CliCommand::Runs;
        for (const CLI::Option* option : declaration.runs->get_options()) {
            if (option->count() > 0) {
                request.givenOptions.insert(option->get_name());
            }
        }
        // A run added for the results over runs is analysed for its experiment's results.
        if (!request.runs.add.empty()) {
            // Set before the defaults are applied, so that they are chosen for the experiment's
            // results. The general call further down leaves runs out, which keeps a document that
            // is merely listed free of these defaults.
            request.options.results = ResultTable::Experiment;
            ApplyExperimentDefaults(request.options, request.givenOptions);
        }
    } else if (declaration.calibrate->parsed()) {
        request.command = CliCommand::Calibrate;
    } else {
        // No command was recognised. Without any words that is all there is to say; with some,
        // CommandLineProblem names the first of them, as in "unknown command 'foo'".
        const auto rest = declaration.program.remaining();
        return ReportUsageError(
            err, rest.empty() ? "a command is needed" : CommandLineProblem(declaration, request),
            arguments);
    }
    // Two gates print their pairs unless another table is asked for.
    if (request.options.TwoGates() &&
        (request.command == CliCommand::Analyze || request.command == CliCommand::Record) &&
        (request.command == CliCommand::Analyze ? *declaration.analyze : *declaration.record)
                .count("--table") == 0) {
        // Depends on --table having been counted and not on its value: "--gates 2 --table
        // crossings" has set `results` to None on purpose, and that must stand.
        request.options.results = ResultTable::Gates;
    }
    if (request.command != CliCommand::Runs) {
        // Comes after the choice of the gates' table and before the final check, so
        // CommandLineProblem judges the options in the form in which they will be used.
        ApplyExperimentDefaults(request.options, request.givenOptions);
    }
    if (const std::string problem = CommandLineProblem(declaration, request); !problem.empty()) {
        return ReportUsageError(err, problem, arguments);
    }
    return std::nullopt;
}

}  // namespace sonotime
