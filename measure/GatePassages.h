#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "MeasurementEngine.h"

namespace sonotime {

// Every passage of both gates of a two-gate run, from the run's start. The engines keep only
// their newest MaxCrossings passages, each dropping its oldest on its own; two tables that have
// lost different passages no longer begin at the same moment, and pairing them would pair an
// entry whose partner was dropped with the next object's. So the passages are copied out of the
// engines after every buffer, while both engines are locked, and kept here for the whole run.
//
// The log is guarded by gate A's engine lock: the capture path writes it holding both engines'
// locks, a reader holds gate A's. Its storage is allocated before the run, so the capture path
// allocates nothing.
class GatePassages {
  public:
    // Passages kept for each gate: hours of a lab's runs.
    static constexpr int MaxPassages = 1 << 16;
    enum Gate : int { A = 0, B = 1 };

    // Sizes the storage (once), empties the log and marks it in use. Call before the run's
    // first buffer.
    void Start();
    // A run with one gate has started: the log no longer belongs to the engines' data.
    void EndUse() { inUse = false; }
    // From the start of a run with two gates until a run with one gate starts.
    bool InUse() const { return inUse; }
    // Empties the log, keeping its storage: with the engines' reset.
    void Clear();

    // Copies what the engines added since the last call: new entries, and exits of passages
    // logged before. The caller holds both engines' locks. An engine that dropped passages not
    // yet copied (more than MaxCrossings in one buffer), or a full log, ends the log: later
    // passages are not kept, so that no entry is ever paired with the wrong partner.
    void Take(const MeasurementEngine& gateA, const MeasurementEngine& gateB);
    // Starts the log and fills it at once with every passage of both gates from the run's start
    // (a run analysed again from its sound, every passage kept). Beyond MaxPassages the log ends,
    // as it does live.
    void Fill(std::span<const double> entriesA, std::span<const double> exitsA,
              std::span<const double> entriesB, std::span<const double> exitsB);

    // Entry k and exit k belong to passage k; a passage still in the beam has no exit yet,
    // and an exit the engine could not time is NaN.
    std::span<const double> Entries(Gate gate) const;
    std::span<const double> Exits(Gate gate) const;
    // False once passages were missed or the log was full: the log ends there.
    bool Complete() const { return complete; }
    // Changes whenever anything is added, so a reader knows when to pair again.
    std::int64_t Version() const { return version; }

  private:
    struct Log {
        std::vector<double> entries;
        std::vector<double> exits;
        int entryCount = 0;
        int exitCount = 0;
    };
    // False when the engine dropped a passage the log has not copied.
    bool TakeGate(const MeasurementEngine& engine, Log& log);

    std::array<Log, 2> logs;
    bool complete = true;
    bool inUse = false;
    std::int64_t version = 0;
};

}  // namespace sonotime
