#include "RunColumns.h"

#include <array>
#include <cmath>

namespace sonotime {

namespace {

using Kind = RunColumn::Kind;

// The first format with a second gate: its run rows end with gate B's five columns.
constexpr int FormatWithTwoGates = 3;

std::int64_t IntegerIn(const RunCell& cell) {
    if (const auto* value = std::get_if<std::int64_t>(&cell)) {
        return *value;
    }
    return 0;
}

double RealIn(const RunCell& cell) {
    if (const auto* value = std::get_if<double>(&cell)) {
        return *value;
    }
    if (const auto* value = std::get_if<std::int64_t>(&cell)) {
        return static_cast<double>(*value);
    }
    return std::nan("");
}

std::string TextIn(const RunCell& cell) {
    if (const auto* value = std::get_if<std::string>(&cell)) {
        return *value;
    }
    return {};
}

std::string OutOfRange(const std::string& what, std::int64_t value) {
    return "its " + what + " " + std::to_string(value) + " is out of range";
}

const std::array<RunColumn, 22> Columns{{
    {"number", "INTEGER PRIMARY KEY", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return std::int64_t{run.number}; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.number = static_cast<int>(IntegerIn(cell));
         return std::string();
     }},
    {"start_time_ms", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.startTime.time_since_epoch().count()};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.startTime = Run::StartTime(std::chrono::milliseconds(IntegerIn(cell)));
         return std::string();
     }},
    {"sample_rate", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.sampleRate};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.sampleRate = static_cast<std::int32_t>(IntegerIn(cell));
         return run.settings.sampleRate > 0 ? std::string()
                                            : OutOfRange("sample rate", run.settings.sampleRate);
     }},
    {"length_frames", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.lengthFrames; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.lengthFrames = IntegerIn(cell);
         return run.lengthFrames >= 0 ? std::string() : OutOfRange("length", run.lengthFrames);
     }},
    {"sound_frames", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.soundFrames; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         counts.soundFrames = IntegerIn(cell);
         return std::string();
     }},
    {"sound_complete", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return std::int64_t{run.soundComplete}; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.soundComplete = IntegerIn(cell) != 0;
         return std::string();
     }},
    {"processing_mode", "TEXT NOT NULL", Kind::Text, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::string(ProcessingModeName(run.settings.processingMode));
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto mode = ProcessingModeNamed(TextIn(cell));
         if (!mode) {
             return "its processing mode \"" + TextIn(cell) + "\" is unknown";
         }
         run.settings.processingMode = *mode;
         return std::string();
     }},
    {"channel", "TEXT NOT NULL", Kind::Text, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::string(InputChannelName(run.settings.channel));
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const auto channel = InputChannelNamed(TextIn(cell));
         if (!channel) {
             return "its channel \"" + TextIn(cell) + "\" is unknown";
         }
         run.settings.channel = *channel;
         return std::string();
     }},
    {"decimation", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.decimation};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.decimation = static_cast<std::int32_t>(IntegerIn(cell));
         return run.settings.decimation >= AcquisitionSettings::MinDecimation &&
                        run.settings.decimation <= AcquisitionSettings::MaxDecimation
                    ? std::string()
                    : OutOfRange("decimation", run.settings.decimation);
     }},
    {"averages", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.averages};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.averages = static_cast<std::int32_t>(IntegerIn(cell));
         return run.settings.averages >= AcquisitionSettings::MinAverages &&
                        run.settings.averages <= AcquisitionSettings::MaxAverages
                    ? std::string()
                    : OutOfRange("number of averages", run.settings.averages);
     }},
    {"threshold", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.threshold; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.threshold = RealIn(cell);
         return std::string();
     }},
    {"hysteresis", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.hysteresis; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.hysteresis = RealIn(cell);
         return std::string();
     }},
    {"flag_length", "REAL NOT NULL", Kind::Real, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.flagLength; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.flagLength = RealIn(cell);
         return std::string();
     }},
    {"invert", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.invert};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.invert = IntegerIn(cell) != 0;
         return std::string();
     }},
    {"pendulum", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.pendulum};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.pendulum = IntegerIn(cell) != 0;
         return std::string();
     }},
    {"triggered", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.triggered};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.triggered = IntegerIn(cell) != 0;
         return std::string();
     }},
    {"exit_count", "INTEGER NOT NULL", Kind::Integer, 1,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.exitCount; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         counts.exitCount = IntegerIn(cell);
         return std::string();
     }},
    {"gates", "INTEGER NOT NULL", Kind::Integer, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell {
         return std::int64_t{run.settings.twoGates ? 2 : 1};
     },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         const std::int64_t gates = IntegerIn(cell);
         run.settings.twoGates = gates == 2;
         return gates == 1 || gates == 2 ? std::string() : OutOfRange("number of gates", gates);
     }},
    {"gate_distance", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.gateDistance; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.gateDistance = RealIn(cell);
         return std::string();
     }},
    {"threshold_b", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.thresholdB; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.thresholdB = RealIn(cell);
         return std::string();
     }},
    {"hysteresis_b", "REAL NOT NULL", Kind::Real, FormatWithTwoGates,
     [](const Run& run, const RunRowCounts&) -> RunCell { return run.settings.hysteresisB; },
     [](const RunCell& cell, Run& run, RunRowCounts&) {
         run.settings.hysteresisB = RealIn(cell);
         return std::string();
     }},
    {"exit_count_b", "INTEGER NOT NULL", Kind::Integer, FormatWithTwoGates,
     [](const Run&, const RunRowCounts& counts) -> RunCell { return counts.exitCountB; },
     [](const RunCell& cell, Run&, RunRowCounts& counts) {
         counts.exitCountB = IntegerIn(cell);
         return std::string();
     }},
}};

}  // namespace

std::span<const RunColumn> RunColumns() {
    return Columns;
}

std::string RunTableSchema() {
    std::string sql = "CREATE TABLE run (";
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        sql += (i > 0 ? ",\n    " : "\n    ") + std::string(Columns[i].name) + " " +
               std::string(Columns[i].declaration);
    }
    return sql + "\n);\n";
}

std::string RunInsertStatement() {
    std::string names;
    std::string parameters;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        names += (i > 0 ? ", " : "") + std::string(Columns[i].name);
        parameters += (i > 0 ? ", ?" : "?") + std::to_string(i + 1);
    }
    return "INSERT INTO run (" + names + ") VALUES (" + parameters + ")";
}

std::string RunSelectStatement(int format) {
    std::string names;
    for (const RunColumn& column : Columns) {
        if (column.sinceFormat <= format) {
            names += (names.empty() ? "" : ", ") + std::string(column.name);
        }
    }
    return "SELECT " + names + " FROM run ORDER BY number";
}

}  // namespace sonotime
