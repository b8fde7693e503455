#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "DetectorSettings.h"
#include "EarlierPassages.h"
#include "EngineWindow.h"
#include "AutoThreshold.h"

namespace sonotime {

class ReducedValues;

// Turns the stream of processed values into measurements: a history ring, a
// level-crossing detector with a dead band and linear interpolation, four crossing
// tables (entry times, intervals between entries, exit times, speeds) and a
// triggered capture that starts with the first high value after a reset.
//
// The engine does not lock by itself. Every user holds `Lock()` for the whole of an
// operation: the capture path around all AddValue calls of one buffer, the user
// interface around each command, setting change and complete read, so a reader
// never sees a table in the middle of a shift or a count that disagrees with it.
class MeasurementEngine {
  public:
    static constexpr int MaxCrossings = 300;
    static constexpr int KeptPassagesRoom = 10000;
    static constexpr int MaxHistoryCapacity = 44100;
    // In fallingTimes and speeds: the passage has no such value (its exit was lost).
    static constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
    // Values discarded after a reset: they may still hold what the sound card
    // delivered before the measurement settled.
    static constexpr int DiscardedValues = 2;

    explicit MeasurementEngine(int initialCapacity);
    // A copy holds the same data (history, capture, tables, detector state and
    // settings) under a lock of its own: a finished run's engine is kept this way and
    // copied back to show it. The caller holds the source's lock, and the target's.
    MeasurementEngine(const MeasurementEngine&) = default;
    MeasurementEngine& operator=(const MeasurementEngine&) = default;

    [[nodiscard]] std::unique_lock<std::mutex> Lock() const {
        return std::unique_lock<std::mutex>(mutex.lock);
    }

    void AddValue(double y);
    // AddValue for each of `values` in turn.
    void AddValues(std::span<const double> values);
    // Adds every value of `values` with the result of AddValue called for each in
    // turn, to the last bit of every table, window and time, but fast: the detector
    // looks only at the values where the signal leaves the side of the band it was
    // on (found a block at a time), and the history and the captured window are
    // filled once at the end; at each gap SkipLostValues, as in the live run. For an
    // engine just reset and set up, as a new run's; any other engine takes the values
    // one by one (with SkipLostValues at each gap).
    void AddValues(const ReducedValues& values);
    // `count` values were lost on the way (the machine was too busy to take the
    // sound in time): the clock moves on by their duration, so every later time
    // stays on the sound card's clock. Nothing is stored for them. A crossing that
    // falls in the gap has no known time: an entry there is not recorded (that
    // passage is missing), and a passage whose beam was blocked when the gap
    // began keeps its row but gets NoValue as exit time and speed, since the next
    // exit may belong to a passage that entered in the gap. In pendulum mode a
    // passage with an entry or exit seen after the gap still counts in the
    // alternation; one that begins and ends inside a gap is not seen at all.
    void SkipLostValues(std::int64_t count);
    void Reset();
    // Resizes the history and the captured window (clamped to 1 ... MaxHistoryCapacity)
    // and resets the engine. Always returns 0.
    int SetCapacity(int requested);
    void SetSamplePeriod(double seconds) { samplePeriod = seconds; }
    // The detector's settings, all at once: the one way the user interface and the command
    // line change them.
    void SetDetector(const DetectorSettings& detector);
    DetectorSettings Detector() const;
    // Switching pendulum mode off also ends a skipped passage; otherwise the
    // detector would record nothing until the next reset.
    void SetPendulumMode(bool on);
    bool PendulumMode() const { return pendulumMode; }
    // The crossing tables hold the newest MaxCrossings passages, as a live display needs; an
    // older one leaves them at each new passage. Keeping every passage (a recording analysed
    // in full) moves each one that leaves into `earlierPassages` instead of losing it. The
    // detector is the same either way. Like the pendulum mode it outlasts a reset; switching it
    // on makes room for KeptPassagesRoom passages, so that a run of ordinary length adds them
    // without allocating (beyond that the columns grow as they must).
    void KeepEveryPassage(bool on);
    bool KeepsEveryPassage() const { return keepEveryPassage; }
    // Whether what is shown of the tables (CrossingSnapshot) begins with the earlier passages
    // kept; without, it holds the newest passages as a live display does, while a run's own
    // tables (CrossingTables) still get every one. On unless switched off; outlasts a reset.
    void ShowEarlierPassages(bool on) { showEarlierPassages = on; }
    bool ShowsEarlierPassages() const { return showEarlierPassages; }

    // Queries for the displays and the export.
    double RecentMean(int n) const;
    // Calls visit(time, value) for the newest `count` stored values (all of them at the most),
    // oldest first: the one walk of the history ring.
    template <class Visit>
    void ForEachStoredValue(int count, Visit&& visit) const {
        count = std::clamp(count, 0, fillCount);
        int slot = OldestSlot(count);
        for (int i = 0; i < count; ++i) {
            visit(historyTimes[slot], historyValues[slot]);
            if (++slot == capacity) {
                slot = 0;
            }
        }
    }
    int GetHistoryWindow(int requested, EngineWindow& window) const;
    int GetCapturedWindow(int requested, EngineWindow& window) const;
    // Derives threshold and hysteresis from the stored history (see
    // ChooseAutoThreshold) and says how; where the rule finds no band, and with an
    // empty history (which returns nothing), both stay as they are.
    std::optional<AutoThresholdChoice> AutoThreshold();
    // Takes the band of `choice` when it found one.
    void TakeAutoThreshold(const AutoThresholdChoice& choice);

    // The detector's settings, written through SetDetector under the lock. A changed threshold or
    // hysteresis is no crossing: before the next value is examined, the detector
    // takes its level from the latest stored value against the new band and anchors
    // there (see ApplyBandChange).
    double threshold = 0.0;   // level of the detector
    double hysteresis = 0.0;  // half-width of the dead band around it
    double distance = 1.0;    // flag length in metres, for speeds
    bool triggeredMode = false;

    // History ring and triggered capture; read-only outside the engine.
    int capacity = 0;
    int writeIndex = 0;
    int fillCount = 0;
    std::vector<double> historyTimes;
    std::vector<double> historyValues;
    double samplePeriod = 1.0;
    double currentTime = 0.0;
    std::vector<double> capturedValues;
    std::vector<double> capturedTimes;
    int capturedCount = 0;

    // Crossing tables: entry k of all four belongs to passage k. A NaN in `speeds`
    // or `fallingTimes` means the passage has no such value (an empty cell).
    std::array<double, MaxCrossings> risingTimes{};
    std::array<double, MaxCrossings> risingIntervals{};
    std::array<double, MaxCrossings> fallingTimes{};
    std::array<double, MaxCrossings> speeds{};
    int risingCount = 0;
    int fallingCount = 0;
    // Passages dropped from the front of the tables since the reset, to make room for
    // newer ones, kept or not: row k is the run's passage droppedPassages + k.
    std::int64_t droppedPassages = 0;
    // While every passage is kept: those that left the tables, oldest first. Empty otherwise.
    EarlierPassages earlierPassages;

  private:
    void AllocateArrays();
    bool JustReset() const;
    // The fast detector over values [next, end), which hold no gap.
    std::int64_t DetectFrom(const ReducedValues& values, std::int64_t next, std::int64_t end,
                            std::int64_t captureStart);
    void FillHistory(const ReducedValues& values);
    void FillCapture(const ReducedValues& values, std::int64_t captureStart);
    void DropOldestPassage();
    void OnHighValue(double y);
    void OnLowValue(double y);
    double CrossingTime(double y) const;
    double SpeedOver(double darkTime) const;
    void MoveAnchor(double y);
    void ApplyBandChangeIfAny();
    void ApplyBandChange();
    void EndPassage(double exitTime);
    bool DetectorStopped() const { return triggeredMode && capturedCount >= capacity; }
    int OldestSlot(int count) const;
    void CollectMarks(double startTime, double endTime, EngineWindow& window) const;

    bool pendulumMode = false;
    bool keepEveryPassage = false;
    bool showEarlierPassages = true;
    bool isHigh = false;
    bool firstSample = true;
    bool skipPassage = false;
    int warmupLeft = DiscardedValues;
    double anchorTime = 0.0;
    double anchorValue = 0.0;
    // False until a value outside the dead band arrives after a reset; the anchor
    // then still belongs to the previous run's time frame.
    bool anchorSinceReset = false;
    // An entry against the anchor has no known time: the anchor lies before lost
    // values, or the band moved past the signal after it.
    bool entryUnknown = false;
    // The beam was blocked when values were lost, or the band moved past the signal
    // while it was: the passage's exit is unknown.
    bool exitUnknown = false;
    // Values were lost since the latest stored value.
    bool gapSinceLatestValue = false;
    // The band the detector's level and anchor refer to.
    double bandThreshold = 0.0;
    double bandHysteresis = 0.0;

    // Copying the engine copies its data, never its lock.
    struct OwnLock {
        std::mutex lock;
        OwnLock() = default;
        OwnLock(const OwnLock&) {}
        OwnLock& operator=(const OwnLock&) { return *this; }
    };
    mutable OwnLock mutex;
};

}  // namespace sonotime
