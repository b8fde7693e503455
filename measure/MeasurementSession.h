#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "AcquisitionSettings.h"
#include "BlockProcessor.h"
#include "GatePassages.h"
#include "MeasurementEngine.h"
#include "ReferenceTables.h"
#include "RunParameters.h"

namespace sonotime {

// Runs one measurement for any source of frames: the sound card, a recording or
// a generated signal hand it the same whole buffers, so the results do not depend
// on where the frames came from.
class MeasurementSession {
  public:
    MeasurementSession(MeasurementEngine& engine, AcquisitionSettings& settings)
        : engine(engine), settings(settings), processor(tables), processorB(tables) {}

    // Gate B's engine and the log of both gates' passages, for runs with two gates (the
    // settings' `twoGates`): `engine` is then gate A's, on the left channel, and `engineB`
    // gate B's, on the right. Without them every run has one gate. Set them while no run is
    // active; both must outlive the session's runs.
    void SetSecondGate(MeasurementEngine* engineB, GatePassages* passages) {
        gateB = engineB;
        gatePassages = passages;
    }

    // Fixes the run's parameters, builds the reference tables, resets and sizes the
    // engine (both engines with two gates) and marks the settings as running. Call before
    // any buffer arrives.
    void Start();
    // Marks the settings as idle; the engine keeps its data.
    void Stop();
    // Resets the engine and sets it up for a run with `run`, as Start does; the
    // caller holds the engine's lock.
    static void PrepareEngine(MeasurementEngine& target, const RunParameters& run);

    // Reduces one buffer of interleaved 16-bit stereo frames into the engine,
    // holding the engine's lock for the whole buffer. Live buffers hold
    // `framesPerBuffer` frames; a shorter one (the end of a recording) is reduced
    // as far as it holds whole blocks. `framesLostBefore` (a whole number of
    // values) were recorded before the buffer's first frame but lost: the engine's
    // clock moves on by them first. With two gates both engines take their channel of
    // the buffer under both locks (gate A's first), and the passage log takes what they
    // found. Allocates nothing.
    // Returns true when the buffer began the next run (RestartWithNextBuffer).
    bool ProcessBuffer(std::span<const std::int16_t> interleavedFrames,
                       std::int64_t framesLostBefore = 0);
    // The next buffer begins the next run of the same capture ("Clear data" while measuring):
    // the caller holds the engines' locks and has reset them for it. That buffer is reduced
    // from a fresh start, and nothing lost before it counts for the new run.
    void RestartWithNextBuffer() { restartNext = true; }

    const RunParameters& Run() const { return run; }
    // The run that started last has two gates.
    bool TwoGates() const { return run.twoGates; }
    const ReferenceTables& Tables() const { return tables; }

  private:
    // Reduces the buffer with `reduce` and hands its values to `target` a batch at a time.
    void Reduce(BlockProcessor& reduce, MeasurementEngine& target,
                std::span<const std::int16_t> interleavedFrames, double sign);

    MeasurementEngine& engine;
    AcquisitionSettings& settings;
    ReferenceTables tables;
    BlockProcessor processor;
    BlockProcessor processorB;
    MeasurementEngine* gateB = nullptr;
    GatePassages* gatePassages = nullptr;
    RunParameters run;
    // Values reduced but not yet in an engine: the engine takes them a batch at a
    // time, in a loop of its own, rather than through a call for each value.
    std::array<double, 2048> batch{};
    bool restartNext = false;  // under the engine's lock
};

}  // namespace sonotime
