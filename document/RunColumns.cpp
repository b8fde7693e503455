/*
 * Turns a run into one row of the run table and back, by way of a single ordered table of column
 * descriptions. Each entry pairs a function that makes a cell from the run or its counts with one
 * that checks a cell, stores it and returns an empty string or the reason it was refused. The SQL
 * for creating, filling and reading the table is built from the same entries, so their order ties
 * names, parameters and cells together. Reading has to follow that order too, since two
 * uncertainties are stored only into a value that an earlier column has set.
 */
#include "RunColumns.h"

#include <array>
#include <limits>

#include "DocumentSchema.h"
#include "SettingRules.h"
#include "VariedQuantity.h"

namespace sonotime {

namespace {

using Kind = RunColumn::Kind;

// The reader hands each column a cell of its kind.
std::int64_t Integer(const RunCell& cell) {
    // std::get throws std::bad_variant_access when the cell holds another alternative, NULL
    // included. A column that may be NULL must therefore test for std::monostate before it calls
    // one of these three.
    return std::get<std::int64_t>(cell);
}
double Real(const RunCell& cell) {
    return std::get<double>(cell);
}
const std::string& Text(const RunCell& cell) {
    return std::get<std::string>(cell);
}

// The upper limit is the type's own largest value, which is also the sign for Into to leave the
// range out of its message.
constexpr SettingRule<std::int64_t> NotNegative(std::string_view what) {
    return {what, 0, std::numeric_limits<std::int64_t>::max()};
}
// 0 or 1, as the writer stores false and true.
constexpr SettingRule<std::int64_t> Flag(std::string_view what) {
    // Any other integer is refused rather than taken as true, so a 2 in such a column is an error
    // and the cast to bool in Into meets only these two values.
    return {what, 0, 1};
}
template <class T>
constexpr SettingRule<T> Named(SettingRule<T> rule, std::string_view what) {
    // The rule came in by value, so the shared one in SettingRules keeps its own words. Only the
    // name changes here; the limits stay those of the original.
    rule.what = what;
    return rule;
}

// Puts `value` into `into` when `rule` holds it; otherwise says that it is out of range.
template <class T, class Field>
std::string Into(const SettingRule<T>& rule, T value, Field& into) {
    // The test is made in the cell's own wide type, before the cast to the field's type. A number
    // of 2147483648 is thus refused as it stands, and is not first squeezed into an int where it
    // would become another value. A refused value leaves the field as it was.
    if (!rule.Holds(value)) {
        // A rule bounded only by its type gives "its length -1 is out of range", as naming the
        // largest 64-bit integer would help nobody. A rule with a real upper limit adds its range
        // in brackets. The sentence starts in lower case because the caller puts the run's name
        // before it.
        return "its " + std::string(rule.what) + " " + SettingRule<T>::Text(value) +
               " is out of range" +
               (rule.max == std::numeric_limits<T>::max() ? std::string()
                                                          : " (" + rule.RangeText() + ")");
    }
    // Cannot lose the integer's value for an int field as long as the rule's limits lie within
    // int, so a rule wider than its field must not be passed in.
    into = static_cast<Field>(value);
    return {};
}

// A parameter of the experiment or an uncertainty: 0 (not given) up to `max`.
constexpr SettingRule<double> Parameter(std::string_view what, double max) {
    // The lower limit is included, so a parameter nobody entered, stored as 0, passes the check
    // and reads back as 0.
    return {what, 0.0, max};
}
// The largest uncertainty a document may give a parameter: more says it was not measured.
constexpr double MaxUncertainty = 1e6;

// The size must match the number of entries. One entry too many does not compile, but one too few
// does: the last element would then have an empty name and null functions, and its sinceFormat of
// 0 would put it into every statement. A new column also needs the first format that has it,
// because the schema and the SELECT leave it out for earlier ones.
const std::array<RunColumn, 41> Columns{{
    {"number", "number", "INTEGER PRIMARY KEY", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return std::int64_t{run.number}; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Starts at 1, so the 0 that a Run holds before it is given a number is refused. The
         // upper limit is that of the int field.
         return Into(SettingRule<std::int64_t>{"number", 1, std::numeric_limits<int>::max()},
                     Integer(cell), run.number);
     }},
    {"start_time_ms", "start time", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         // Milliseconds since the start of 1970 in UTC, the epoch of sys_time: 1000 is one second
         // past it. The time zone of the computer plays no part.
         return std::int64_t{run.startTime.time_since_epoch().count()};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Has no range to keep: a negative count is simply a time before 1970, so this column
         // refuses nothing.
         run.startTime = Run::StartTime(std::chrono::milliseconds(Integer(cell)));
         return std::string();
     }},
    {"sample_rate", "sample rate", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.sampleRate};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::SampleRate, Integer(cell), run.settings.sampleRate);
     }},
    {"length_frames", "length", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.lengthFrames; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(NotNegative("length"), Integer(cell), run.lengthFrames);
     }},
    {"sound_frames", "number of sound frames", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.soundFrames; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         // Goes into the counts and not into the run, because the sound itself is not part of this
         // row. Nothing here compares it with the run's length.
         return Into(NotNegative("number of sound frames"), Integer(cell), counts.soundFrames);
     }},
    {"sound_complete", "sound's completeness", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&)
         -> RunCell {  // A damaged sound is saved as none, which covers nothing of the run.
         // The damage text has no column of its own. A run whose sound was complete but damaged is
         // written as 0 and so reads back as one with incomplete sound, without the reason.
         return std::int64_t{run.soundComplete && run.soundDamage.empty()};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Flag("sound's completeness"), Integer(cell), run.soundComplete);
     }},
    {"processing_mode", "processing mode", "TEXT NOT NULL", Kind::Text, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         // Stored by name and not by the enumerator's number, so the order of the enumerators can
         // change without altering what a document means. The name written must stay one that
         // ProcessingModeNamed finds again.
         return std::string(ProcessingModeName(run.settings.processingMode));
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto mode = ProcessingModeNamed(Text(cell));
         if (!mode) {
             // An unknown name is reported with its text and the setting is left alone, rather
             // than replaced by a default that would misstate how the run was measured.
             return "its processing mode \"" + Text(cell) + "\" is unknown";
         }
         run.settings.processingMode = *mode;
         return std::string();
     }},
    {"channel", "channel", "TEXT NOT NULL", Kind::Text, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::string(InputChannelName(run.settings.channel));
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto channel = InputChannelNamed(Text(cell));
         if (!channel) {
             return "its channel \"" + Text(cell) + "\" is unknown";
         }
         run.settings.channel = *channel;
         return std::string();
     }},
    {"decimation", "decimation", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.decimation};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::Decimation, Integer(cell), run.settings.decimation);
     }},
    {"averages", "number of averages", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.averages};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::Averages, Integer(cell), run.settings.averages);
     }},
    {"threshold", "threshold", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.threshold; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::Threshold, Real(cell), run.settings.threshold);
     }},
    {"hysteresis", "hysteresis", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.hysteresis; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::Hysteresis, Real(cell), run.settings.hysteresis);
     }},
    {"flag_length", "flag length", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.flagLength; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::FlagLength, Real(cell), run.settings.flagLength);
     }},
    {"invert", "inversion", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.invert};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Flag("inversion"), Integer(cell), run.settings.invert);
     }},
    {"pendulum", "pendulum mode", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.pendulum};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Flag("pendulum mode"), Integer(cell), run.settings.pendulum);
     }},
    {"triggered", "triggered mode", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.triggered};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Flag("triggered mode"), Integer(cell), run.settings.triggered);
     }},
    {"exit_count", "number of exits", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.exitCount; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         counts.exitCount = Integer(cell);
         return std::string();
     }},
    {"gates", "number of gates", "INTEGER NOT NULL", Kind::Integer, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.twoGates ? 2 : 1};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Read into a number first, since Into would cast straight to bool and make both 1 and 2
         // true. With the comparison below, 2 gives true and 1 gives false. A refused value leaves
         // the 1 set here, so twoGates becomes false while the problem is returned.
         std::int64_t gates = 1;
         std::string problem = Into(SettingRules::Gates, Integer(cell), gates);
         run.settings.twoGates = gates == 2;
         return problem;
     }},
    {"gate_distance", "gate distance", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.gateDistance; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::GateDistance, Real(cell), run.settings.gateDistance);
     }},
    {"threshold_b", "gate B's threshold", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.thresholdB; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Gate B is held to the same limits as gate A; the new name only makes the message say
         // which gate's threshold was refused.
         return Into(Named(SettingRules::Threshold, "gate B's threshold"), Real(cell),
                     run.settings.thresholdB);
     }},
    {"hysteresis_b", "gate B's hysteresis", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.hysteresisB; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Named(SettingRules::Hysteresis, "gate B's hysteresis"), Real(cell),
                     run.settings.hysteresisB);
     }},
    {"exit_count_b", "number of gate B's exits", "INTEGER NOT NULL", Kind::Integer,
     FormatWithTwoGates,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.exitCountB; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         counts.exitCountB = Integer(cell);
         return std::string();
     }},
    {"experiment", "experiment", "TEXT NOT NULL", Kind::Text, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::string(ExperimentSetup::KeyOf(run.experiment.experiment));
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto experiment = ExperimentSetup::Keyed(Text(cell));
         if (!experiment) {
             return "its experiment \"" + Text(cell) + "\" is unknown";
         }
         run.experiment.experiment = *experiment;
         return std::string();
     }},
    {"flag_length_uncertainty", "flag length's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         // Only the uncertainty is kept with the experiment. The length itself is in the
         // flag_length column, as a setting, and Run::Experiment() joins the two. The gate
         // distance is split in the same way.
         return run.experiment.flagLength.uncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("flag length's uncertainty", MaxUncertainty), Real(cell),
                     run.experiment.flagLength.uncertainty);
     }},
    {"pendulum_length", "pendulum length", "REAL NOT NULL", Kind::Real, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.pendulumLength.value;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("pendulum length", ExperimentSetup::MaxPendulumLength), Real(cell),
                     run.experiment.pendulumLength.value);
     }},
    {"pendulum_length_uncertainty", "pendulum length's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.pendulumLength.uncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("pendulum length's uncertainty", MaxUncertainty), Real(cell),
                     run.experiment.pendulumLength.uncertainty);
     }},
    {"amplitude", "amplitude", "REAL NOT NULL", Kind::Real, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         const auto& amplitude = run.experiment.amplitude;
         // The column cannot be NULL, so a missing amplitude is written as 0.
         return amplitude ? amplitude->value : 0.0;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         double degrees = 0.0;
         std::string problem =
             Into(Parameter("amplitude", ExperimentSetup::MaxAmplitude), Real(cell), degrees);
         // Creates the amplitude only for a value above 0: a cell of 12.5 gives 12.5 with an
         // uncertainty of 0, while a cell of 0 leaves the optional as it was, which is empty in a
         // new Run. A refused value also ends here as 0 and creates nothing.
         if (degrees > 0.0) {
             run.experiment.amplitude = Measured{degrees, 0.0};
         }
         return problem;
     }},
    {"amplitude_uncertainty", "amplitude's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         const auto& amplitude = run.experiment.amplitude;
         return amplitude ? amplitude->uncertainty : 0.0;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Bounded by the largest amplitude and not by MaxUncertainty, unlike the uncertainties of
         // the lengths.
         double degrees = 0.0;
         std::string problem =
             Into(Parameter("amplitude's uncertainty", ExperimentSetup::MaxAmplitude), Real(cell),
                  degrees);
         // Relies on the amplitude column having been read before. In the other order the
         // uncertainty would find no amplitude to go into, and the amplitude's own read would then
         // set it to 0. Without an amplitude the cell is still checked, then dropped.
         if (auto& amplitude = run.experiment.amplitude) {
             amplitude->uncertainty = degrees;
         }
         return problem;
     }},
    {"stripe_spacing", "stripe spacing", "REAL NOT NULL", Kind::Real, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.stripeSpacing.value;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("stripe spacing", ExperimentSetup::MaxStripeSpacing), Real(cell),
                     run.experiment.stripeSpacing.value);
     }},
    {"stripe_spacing_uncertainty", "stripe spacing's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.stripeSpacing.uncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("stripe spacing's uncertainty", MaxUncertainty), Real(cell),
                     run.experiment.stripeSpacing.uncertainty);
     }},
    {"spokes", "number of spokes", "INTEGER NOT NULL", Kind::Integer, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.experiment.spokes};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // The rule is written out because Parameter makes rules for real numbers only. Here too 0
         // is accepted.
         return Into(SettingRule<std::int64_t>{"number of spokes", 0, ExperimentSetup::MaxSpokes},
                     Integer(cell), run.experiment.spokes);
     }},
    {"pulley_radius", "pulley radius", "REAL NOT NULL", Kind::Real, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.pulleyRadius.value;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("pulley radius", ExperimentSetup::MaxPulleyRadius), Real(cell),
                     run.experiment.pulleyRadius.value);
     }},
    {"pulley_radius_uncertainty", "pulley radius's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.pulleyRadius.uncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("pulley radius's uncertainty", MaxUncertainty), Real(cell),
                     run.experiment.pulleyRadius.uncertainty);
     }},
    {"gate_distance_uncertainty", "gate distance's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.experiment.gateDistance.uncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Parameter("gate distance's uncertainty", MaxUncertainty), Real(cell),
                     run.experiment.gateDistance.uncertainty);
     }},
    {"left_out", "passages left out", "TEXT NOT NULL", Kind::Text, FormatWithExperiments,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.leftOut.Text(); },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto leftOut = LeftOutPassages::Read(Text(cell));
         // A text that cannot be read refuses the cell as a whole. Taking only part of the list
         // would bring passages back into the results that were left out of them.
         if (!leftOut) {
             return "its passages left out \"" + Text(cell) + "\" are not a list of numbers";
         }
         run.leftOut = *leftOut;
         return std::string();
     }},

    {"clock_ppm", "clock correction", "REAL NOT NULL", Kind::Real, FormatWithClockCorrection,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.clockPpm; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::ClockPpm, Real(cell), run.settings.clockPpm);
     }},
    // NULL: no value entered.
    {"varied_value", "varied value", "REAL", Kind::Real, FormatWithVariedQuantity,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         // A default RunCell holds std::monostate, its first alternative, which is NULL. This
         // keeps "none entered" apart from an entered 0, a difference the amplitude column does
         // not make.
         return run.variedValue ? RunCell(run.variedValue->value) : RunCell();
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         // Has to come before Real, which would throw on NULL.
         if (std::holds_alternative<std::monostate>(cell)) {
             run.variedValue.reset();
             return std::string();
         }
         // The uncertainty is 0 only until the next column is read, which fills it in.
         const Measured value{Real(cell), 0.0};
         if (const std::string problem = VariedQuantity::ValueProblem(value); !problem.empty()) {
             return "its varied value is out of range (" + problem + ")";
         }
         run.variedValue = value;
         return std::string();
     }},
    {"varied_value_uncertainty", "varied value's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithVariedQuantity,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return run.variedValue ? run.variedValue->uncertainty : 0.0;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         double uncertainty = 0.0;
         std::string problem =
             Into(Parameter("varied value's uncertainty", VariedQuantity::MaxMagnitude), Real(cell),
                  uncertainty);
         // Depends on varied_value being read first, as the optional exists only if that cell was
         // not NULL. For a run without a value the writer stores 0 here, and whatever the cell
         // holds is checked but not kept.
         if (run.variedValue) {
             run.variedValue->uncertainty = uncertainty;
         }
         return problem;
     }},
    {"left_out_of_graph", "leaving out of the graph", "INTEGER NOT NULL", Kind::Integer,
     FormatWithVariedQuantity,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.leftOutOfGraph};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(Flag("leaving out of the graph"), Integer(cell), run.leftOutOfGraph);
     }},
    {"recording", "recording's name", "TEXT NOT NULL", Kind::Text, FormatWithVariedQuantity,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.recordingName; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const std::string& name = Text(cell);
         // Kept as the writer keeps it: a name alone, bounded, without control characters.
         if (name != Run::RecordingNameOf(name)) {
             // The explicit std::string gives this return the same type as the one at the end; a
             // lambda with a deduced return type does not compile with two different ones.
             return std::string("its recording's name is not a file's name");
         }
         run.recordingName = name;
         return std::string();
     }},
    {"clock_ppm_uncertainty", "clock correction's uncertainty", "REAL NOT NULL", Kind::Real,
     FormatWithClockUncertainty,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         // Has a first format apart from that of clock_ppm, so the two columns are included or
         // left out independently of each other.
         return run.settings.clockPpmUncertainty;
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         return Into(SettingRules::ClockPpmUncertainty, Real(cell),
                     run.settings.clockPpmUncertainty);
     }},
}};

}  // namespace

std::span<const RunColumn> RunColumns() {
    // The array lives as long as the program, so the span may be kept.
    return Columns;
}

std::string RunTableSchema(int format) {
    std::string sql;
    for (const RunColumn& column : Columns) {
        // The same test as in RunSelectStatement; the two must agree, or a SELECT would ask for a
        // column its table does not have. At least one column has to pass, as the first to do so
        // also writes the opening of the statement. Every format from 1 up has the number column
        // for that.
        if (column.sinceFormat <= format) {
            sql += (sql.empty() ? "CREATE TABLE run (\n    " : ",\n    ") +
                   std::string(column.name) + " " + std::string(column.declaration);
        }
    }
    return sql + "\n);\n";
}

// Takes no format and names every column, so the table it fills must be one that has them all. The
// text runs "INSERT INTO run (number, start_time_ms, ...) VALUES (?1, ?2, ...)".
std::string RunInsertStatement() {
    std::string names;
    std::string parameters;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        names += (i > 0 ? ", " : "") + std::string(Columns[i].name);
        // SQL parameters count from 1 and the array from 0, so the cell written by Columns[i]
        // belongs to parameter i + 1. Binding by i would shift each value by one column.
        parameters += (i > 0 ? ", ?" : "?") + std::to_string(i + 1);
    }
    return "INSERT INTO run (" + names + ") VALUES (" + parameters + ")";
}

std::string RunSelectStatement(int format) {
    std::string names;
    for (const RunColumn& column : Columns) {
        // A column left out closes the gap in the result: cell k belongs to the k-th column that
        // passes this test, not always to Columns[k]. Whoever reads the rows must skip the same
        // entries while walking RunColumns().
        if (column.sinceFormat <= format) {
            names += (names.empty() ? "" : ", ") + std::string(column.name);
        }
    }
    // The number is the table's primary key, so no two rows share one and the order of the runs is
    // fully determined.
    return "SELECT " + names + " FROM run ORDER BY number";
}

}  // namespace sonotime
