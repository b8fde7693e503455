/*
 * Logs the passages of two gates so that entry k and exit k stay together for a whole run. Start
 * sizes the storage; after that Take appends what the engines' tables gained, or Fill loads
 * complete lists in one go. Take keeps both logs in step: if either gate cannot be copied whole,
 * both return to their state before the call and the log is closed until Clear.
 */
#include "GatePassages.h"

#include <algorithm>

namespace sonotime {

void GatePassages::Start() {
    for (Log& log : logs) {
        log.entries.resize(MaxPassages);
        log.exits.resize(MaxPassages);
    }
    Clear();
    inUse = true;
}

void GatePassages::Clear() {
    for (Log& log : logs) {
        log.entryCount = 0;
        log.exitCount = 0;
    }
    complete = true;
    // Counts on rather than restarting, so a reader holding an older version notices that the log
    // was emptied.
    ++version;
}

bool GatePassages::TakeGate(const MeasurementEngine& engine, Log& log) {
    const std::int64_t dropped = engine.droppedPassages;
    // Passages the engine dropped before they were logged would make the starting row below
    // negative.
    if (log.entryCount < dropped || log.exitCount < dropped) {
        return false;
    }
    const auto capacity = static_cast<int>(log.entries.size());
    // The log counts from the run's start, the table from its oldest kept passage: with 310
    // entries logged and 12 dropped, copying resumes at row 298.
    for (auto row = log.entryCount - dropped; row < engine.risingCount; ++row) {
        if (log.entryCount == capacity) {
            return false;
        }
        log.entries[log.entryCount++] = engine.risingTimes[row];
        ++version;
    }
    for (auto row = log.exitCount - dropped; row < engine.fallingCount; ++row) {
        // An exit is logged only after its entry, so the exits never outnumber the entries.
        if (log.exitCount == log.entryCount) {
            break;
        }
        log.exits[log.exitCount++] = engine.fallingTimes[row];
        ++version;
    }
    return true;
}

void GatePassages::Take(const MeasurementEngine& gateA, const MeasurementEngine& gateB) {
    if (!complete) {
        return;
    }
    // Remembered because TakeGate may have appended part of a buffer before it fails.
    const int entriesBefore[] = {logs[A].entryCount, logs[B].entryCount};
    const int exitsBefore[] = {logs[A].exitCount, logs[B].exitCount};
    if (TakeGate(gateA, logs[A]) && TakeGate(gateB, logs[B])) {
        return;
    }
    // Both gates end after the last buffer that both kept whole: one gate's passages beyond the
    // other's end would pair wrongly.
    for (int gate : {A, B}) {
        logs[gate].entryCount = entriesBefore[gate];
        logs[gate].exitCount = exitsBefore[gate];
    }
    complete = false;
    ++version;
}

void GatePassages::Fill(std::span<const double> entriesA, std::span<const double> exitsA,
                        std::span<const double> entriesB, std::span<const double> exitsB) {
    Start();
    const std::array<std::span<const double>, 2> entries{entriesA, entriesB};
    const std::array<std::span<const double>, 2> exits{exitsA, exitsB};
    for (int gate : {A, B}) {
        Log& log = logs[gate];
        const auto capacity = log.entries.size();
        log.entryCount = static_cast<int>(std::min(entries[gate].size(), capacity));
        // Limited by the entries too, so that every exit kept has its entry.
        log.exitCount =
            static_cast<int>(std::min({exits[gate].size(), entries[gate].size(), capacity}));
        std::copy_n(entries[gate].begin(), log.entryCount, log.entries.begin());
        std::copy_n(exits[gate].begin(), log.exitCount, log.exits.begin());
        // Only the entries are checked; one list longer than the storage marks the whole log
        // incomplete.
        complete = complete && entries[gate].size() <= capacity;
    }
    ++version;
}

std::span<const double> GatePassages::Entries(Gate gate) const {
    const Log& log = logs[gate];
    return {log.entries.data(), static_cast<std::size_t>(log.entryCount)};
}

std::span<const double> GatePassages::Exits(Gate gate) const {
    const Log& log = logs[gate];
    return {log.exits.data(), static_cast<std::size_t>(log.exitCount)};
}

}  // namespace sonotime
