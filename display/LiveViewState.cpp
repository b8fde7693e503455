/*
 * Writes a run's state as JSON text for the live view, built by appending to one string. Both
 * public state functions go through StateJson: LiveViewStateJson asks for the rows and results,
 * LiveViewPictureJson stops after the fields common to both. Names, units and readouts pass
 * through JsonString, which escapes them, while the table's formatted numbers are put between
 * quotes as they are.
 */
#include "LiveViewState.h"

#include <cstdio>

#include "NumberText.h"
#include "Readout.h"

namespace sonotime {
namespace {

// As the crossing table writes them.
constexpr int TimeDecimals = 4;
constexpr int SpeedDecimals = 3;

// The cell is a string rather than a number, so a blank value still leaves valid JSON and the
// trailing decimals are kept.
void AppendCell(std::string& json, double value, int decimals) {
    json += '"';
    json += FormatFixed(value, 0, decimals);
    json += '"';
}

// A row a passage of `tables`, as the window's crossing table writes them.
void AppendRows(std::string& json, const CrossingSnapshot& tables) {
    json += '[';
    for (int i = 0; i < tables.rows; ++i) {
        json += i == 0 ? "[" : ",[";
        // Rows count from 1 and have four cells each: number, entry time, interval and speed, as
        // in ["2","0.5123","0.2500","1.234"].
        json += "\"" + std::to_string(i + 1) + "\",";
        AppendCell(json, tables.entryTimes[i], TimeDecimals);
        json += ',';
        // The newest row's interval and a running passage's speed are blank, as in the window.
        AppendCell(json, tables.intervals[i], TimeDecimals);
        json += ',';
        AppendCell(json, tables.speeds[i], SpeedDecimals);
        json += ']';
    }
    json += ']';
}

}  // namespace

// The quotes are part of the result, so callers append it without adding their own.
std::string JsonString(std::string_view text) {
    std::string json;
    json.reserve(text.size() + 2);
    json += '"';
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and
        // the test against 0x20 would escape them.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else if (c == '<') {
            json += "\\u003c";  // never closes a script element around it
        } else {
            json += c;
        }
    }
    json += '"';
    return json;
}

namespace {

// The state, with its rows and results or without them.
std::string StateJson(const LiveViewRun& run, bool rowsAndResults) {
    std::string json;
    const int rows = (run.tables != nullptr ? run.tables->rows : 0) +
                     (run.tablesB != nullptr ? run.tablesB->rows : 0);
    // An estimate that spares reallocations, not a limit: 100 rows reserve 5056 bytes.
    json.reserve(256 + static_cast<std::size_t>(rows) * 48);
    json += "{\"run\":";
    json += JsonString(run.name);
    json += ",\"measuring\":";
    json += run.measuring ? "true" : "false";
    json += ",\"pendulum\":";
    json += run.tables != nullptr && run.tables->pendulumMode ? "true" : "false";
    json += ",\"picture\":" + std::to_string(run.pictureVersion);
    json += ",\"sentAt\":" + std::to_string(run.sentAtMs);
    json += ",\"workbook\":";
    json += run.workbook ? "true" : "false";
    if (!rowsAndResults) {
        json += "}";
        return json;
    }
    json += ",\"rows\":";
    if (run.tables != nullptr) {
        AppendRows(json, *run.tables);
    } else {
        json += "[]";
    }
    // Without a second table the key is left out, whereas "rows" is always there in the full
    // state, as an empty list if need be.
    if (run.tablesB != nullptr) {
        json += ",\"rowsB\":";
        AppendRows(json, *run.tablesB);
    }
    json += ",\"results\":[";
    if (run.results != nullptr) {
        // The comma depends on what has been written, not on the index, since results without a
        // value are skipped.
        bool first = true;
        for (const ExperimentResults::Result& result : run.results->results) {
            const Readout readout = ResultReadout(result);
            if (readout.value.empty()) {
                continue;
            }
            json += first ? "{" : ",{";
            first = false;
            json += "\"quantity\":" + JsonString(readout.quantity);
            json += ",\"value\":" + JsonString(readout.value);
            json += ",\"uncertainty\":" + JsonString(readout.uncertainty);
            json += ",\"unit\":" + JsonString(readout.unit);
            json += ",\"n\":" + std::to_string(readout.count) + "}";
        }
    }
    json += "]}";
    return json;
}

}  // namespace

std::string LiveViewStateJson(const LiveViewRun& run) {
    return StateJson(run, true);
}

std::string LiveViewPictureJson(const LiveViewRun& run) {
    return StateJson(run, false);
}

}  // namespace sonotime
