#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "CaptureSettings.h"
#include "MeasurementEngine.h"
#include "ReducedValues.h"
#include "RunSettings.h"
#include "SoundGap.h"

namespace sonotime {

// Analyses a run again from its sound, with the same reduction and the same
// detector as a live run and `sonotime-cli analyze`, so the tables come out the
// same to the last digit.
//
// The values the sound reduced to stay here, so that a change of the detector's
// band, flag length, pendulum or triggered mode (and, in raw mode, of the
// amplitude sign) runs only the detector again; a change of processing mode,
// decimation, averages, channel, rate (or, in the block modes, of the sign) reads
// and reduces the sound again.
//
// Reduce may run on a thread of its own while nothing else uses the object.
class ReducedSound {
  public:
    // Fills interleaved 16-bit stereo frames from the start of the sound on and
    // returns how many it read: fewer than asked only at the end, -1 when the
    // sound cannot be read.
    using ReadFrames = std::function<int(std::span<std::int16_t> interleavedFrames)>;
    // Told the frames reduced so far after every buffer; returns false to stop.
    using Progress = std::function<bool(std::int64_t framesDone)>;

    enum class Outcome { Done, Cancelled, ReadFailed };

    // ReadFrames from a reader with ReadFrames(span) and Error() (a sound file's):
    // a short read with an error is a failure.
    template <class Reader>
    static ReadFrames FramesOf(Reader& reader) {
        return [&reader](std::span<std::int16_t> interleavedFrames) {
            const int frames = reader.ReadFrames(interleavedFrames);
            const bool whole = static_cast<std::size_t>(frames) * 2 == interleavedFrames.size();
            return whole || reader.Error().empty() ? frames : -1;
        };
    }

    // Keeps the values of later reductions in a file in `folder` (the run's cache folder),
    // not in memory; an empty folder keeps them in memory.
    void KeepValuesIn(std::string folder) { scratchFolder = std::move(folder); }
    // What went wrong with the store of the values in the latest reduction: why they are in
    // memory, not in the scratch folder, or why they were lost (the reduction then failed).
    const std::string& StoreNote() const { return storeNote; }

    // True when the kept values are those `settings` reduce the sound to.
    bool HoldsValuesFor(const RunSettings& settings) const;
    // Reads the whole sound and reduces it with `settings`, in the buffers a live
    // run takes, with the sound lost on the way in (`gaps`) put back where the live run
    // met it, and keeps the values. `frameCount`, the sound's length if known,
    // makes room for them at once. After a cancel or a failure nothing is kept.
    Outcome Reduce(const RunSettings& settings, const ReadFrames& read,
                   const Progress& progress = {}, std::int64_t frameCount = 0,
                   std::span<const SoundGap> gaps = {});
    // Reduce for a sound with two gates, read and decoded once for both: this object takes
    // the values `settings` give (gate A's channel), `gateB` those of `settingsB` (gate B's).
    // Both settings reduce in the same buffers (the same rate, mode, decimation and
    // averages). After a cancel or a failure neither keeps anything.
    Outcome Reduce(const RunSettings& settings, ReducedSound& gateB, const RunSettings& settingsB,
                   const ReadFrames& read, const Progress& progress = {},
                   std::int64_t frameCount = 0, std::span<const SoundGap> gaps = {});
    // Resets the engine, sets it up for a run with `settings`, gives it the detector of
    // `gate` and detects over the kept values; holds the engine's lock. Call only while
    // HoldsValuesFor(settings).
    void Detect(const RunSettings& settings, MeasurementEngine& engine,
                RunSettings::Gate gate = RunSettings::Gate::A);
    void Forget();

    const ReducedValues& Values() const { return values; }
    // To read raw values with another amplitude sign (SetRawSign).
    ReducedValues& Values() { return values; }

  private:
    // What decides the reduced values.
    struct Reduction {
        CaptureSettings capture;
        double sign = 1.0;  // 1 in raw mode: raw values take the sign as they are read
        bool operator==(const Reduction&) const = default;
    };
    static Reduction ReductionOf(const RunSettings& settings);
    // Reduces the sound once into each of `gates`, gate k with `settings[k]`.
    static Outcome ReduceGates(std::span<ReducedSound* const> gates,
                               std::span<const RunSettings* const> settings, const ReadFrames& read,
                               const Progress& progress, std::int64_t frameCount,
                               std::span<const SoundGap> gaps);

    bool held = false;
    Reduction reduction;
    ReducedValues values;
    std::string scratchFolder;
    std::string storeNote;
};

}  // namespace sonotime
