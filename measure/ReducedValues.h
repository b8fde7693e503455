#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BlockExtremes.h"
#include "BlockProcessor.h"
#include "ScratchFile.h"

namespace sonotime {

// The values a run's sound was reduced to, kept so that the detector can go over
// them again when only its band changes, without reading and reducing the sound.
//
// Raw values are kept as the channel's 16-bit samples (a quarter of the memory of
// doubles, and the same samples serve either amplitude sign); the other modes keep
// their values as they are. Every block of BlockSize values has its smallest and
// largest value noted, so that a search for a value beyond a level skips whole
// blocks with two compares; and the engine's clock is noted every ClockStride values, so
// that the time of any value is a few additions away and equal, bit for bit, to the time
// the engine's own clock gives it, gaps included.
//
// Given a scratch folder, the values themselves go to a file there as they come (an hour of
// raw values at 44100 Hz is 318 MB) and are read through a mapping, so that only the blocks'
// ranges and the clock stay in memory, and of the values the pages read last. Where the file
// cannot be made, written or mapped, the values stay in memory instead and StoreNote() says
// why.
class ReducedValues {
  public:
    static constexpr std::int64_t BlockSize = BlockExtremes::BlockSize;
    static constexpr std::int64_t ClockStride = 4 * BlockSize;

    ReducedValues() = default;
    ReducedValues(ReducedValues&&) noexcept = default;
    ReducedValues& operator=(ReducedValues&&) noexcept = default;

    // Empties the store for a run whose values are `samplePeriod` seconds apart,
    // with room for `expectedCount` of them. `rawSamples`: the values to come are
    // raw samples (value = sample / 32768). With a `scratchFolder` the values are
    // kept in a file there.
    void Start(bool rawSamples, double samplePeriod, std::int64_t expectedCount = 0,
               const std::string& scratchFolder = {});
    // Values as the reduction gives them (raw samples with amplitude sign +1).
    void Append(std::span<const double> reduced);
    // `lostValues` values were lost before the next one appended (sound lost on the way in):
    // the engine's clock moves on by them there, as it did in the live run.
    void AddGap(std::int64_t lostValues);
    // Notes the blocks' extremes and the clock once every value is in. False when values
    // were lost on their way into the store (StoreNote says why): nothing is to be read then.
    bool Finish();

    // The values are in a scratch file, not in memory.
    bool OnDisk() const { return file != nullptr; }
    // Why values meant for a scratch file are kept in memory (or were lost); empty otherwise.
    const std::string& StoreNote() const { return storeNote; }
    // Gives back the pages of a scratch file's values that reading them brought into the
    // process (they come back from the file when read again); nothing in memory.
    void ReleasePages() const;
    // Says that values are read far from those read before (around a crossing), so that the
    // pages such reads bring in go back every so many of them (ScratchFile::NoteScatteredRead).
    void NoteScatteredRead() const {
        if (file) {
            file->NoteScatteredRead();
        }
    }

    // The sign raw values are read with; other values ignore it.
    void SetRawSign(double sign) { rawSign = sign; }
    double RawSign() const { return rawSign; }
    bool RawSamples() const { return raw; }
    double SamplePeriod() const { return period; }

    std::int64_t Count() const { return count; }
    // The smallest and largest value of each block of BlockSize values, raw values with
    // amplitude sign +1 (for the sign -1 a block's range is the negated, swapped one).
    const BlockExtremes& Extremes() const { return extremes; }
    // Where values were lost: before value `index`, `lostValues` of them; in order.
    struct Gap {
        std::int64_t index = 0;
        std::int64_t lostValues = 0;
    };
    const std::vector<Gap>& Gaps() const { return gaps; }
    double Value(std::int64_t index) const {
        return raw ? BlockProcessor::RawValue(sampleData[index], rawSign) : valueData[index];
    }
    // Hands every value to `take`, oldest first, as Value() reads it. The pages of a
    // scratch file's values are given back as it goes, so that a pass over all of them
    // costs the process no more than a stretch.
    template <class Take>
    void ForEachValue(Take&& take) const {
        for (std::int64_t from = 0; from < count; from += ReleaseStretch) {
            const std::int64_t to = std::min(count, from + ReleaseStretch);
            for (std::int64_t index = from; index < to; ++index) {
                take(Value(index));
            }
            Release(from, to);
        }
    }
    // The engine's clock as it takes its stored value number `ticks` (the value at index
    // ticks + MeasurementEngine::DiscardedValues): zero plus the sample period added once
    // a value, one addition after another, and at each gap before it the lost values'
    // duration, as SkipLostValues adds it. For values whose gaps all come after the
    // discarded values (lost values in their place would shift which value is stored first).
    double ClockAt(std::int64_t ticks) const;
    // Calls visit(ticks, ClockAt(ticks)) for every `ticks` in [from, to), in order, a
    // step of the clock apart.
    template <class Visit>
    void ForEachClock(std::int64_t from, std::int64_t to, Visit&& visit) const;

    // The first index in [from, to) whose value is below `level`
    // (AtOrAbove: not below it), or `to`.
    std::int64_t FirstBelow(std::int64_t from, std::int64_t to, double level) const;
    std::int64_t FirstAtOrAbove(std::int64_t from, std::int64_t to, double level) const;
    // The last index in [from, to) whose value is below `level` (AtOrAbove: not
    // below it), or -1.
    std::int64_t LastBelow(std::int64_t from, std::int64_t to, double level) const;
    std::int64_t LastAtOrAbove(std::int64_t from, std::int64_t to, double level) const;

    // Widens [low, high] to the values of blocks [first, last) (values first * BlockSize on) as
    // Value() reads them, from the blocks' noted ranges: a chart of a long run reads a few
    // numbers a block, not its values.
    void WidenToBlocks(std::int64_t first, std::int64_t last, double& low, double& high) const;

  private:
    // Values written to the scratch file at a time, and read by ForEachValue between two
    // releases of their pages.
    static constexpr std::int64_t FlushCount = 1024 * BlockSize;
    static constexpr std::int64_t ReleaseStretch = 16 * FlushCount;

    // Writes the values waiting in memory to the scratch file.
    void Flush();
    // Goes on with every value in memory: those in the scratch file are read back.
    void KeepInMemory(const std::string& why);
    void Release(std::int64_t from, std::int64_t to) const;
    std::size_t ValueBytes() const { return raw ? sizeof(std::int16_t) : sizeof(double); }

    double BlockMin(std::int64_t block) const;
    double BlockMax(std::int64_t block) const;
    template <class Hit, class BlockMayHit>
    std::int64_t ScanForward(std::int64_t from, std::int64_t to, Hit hit,
                             BlockMayHit blockMayHit) const;
    template <class Hit, class BlockMayHit>
    std::int64_t ScanBackward(std::int64_t from, std::int64_t to, Hit hit,
                              BlockMayHit blockMayHit) const;

    bool raw = false;
    double rawSign = 1.0;
    double period = 0.0;
    std::int64_t count = 0;
    std::vector<Gap> gaps;
    // In memory: every value; with a scratch file: those not yet written.
    std::vector<std::int16_t> samples;  // raw values
    std::vector<double> values;         // the other modes' values
    std::unique_ptr<ScratchFile> file;
    std::string storeNote;
    bool lost = false;  // values that went to the file could not be read back
    // Where Value() reads, once every value is in: the vectors' data or the file's mapping.
    const std::int16_t* sampleData = nullptr;
    const double* valueData = nullptr;
    // Per block, for sign +1 (a raw block read with sign -1 swaps and negates them).
    BlockExtremes extremes;
    // The clock every ClockStride values: strideClock[k] = ClockAt(k * ClockStride).
    std::vector<double> strideClock;
    // The gaps on the clock: before stored value `ticks`, `lostValues` values' duration.
    struct ClockJump {
        std::int64_t ticks = 0;
        std::int64_t lostValues = 0;
    };
    std::vector<ClockJump> jumps;
    // The first jump after `ticks`.
    std::vector<ClockJump>::const_iterator JumpAfter(std::int64_t ticks) const;
    // The clock one step on from `clock` at `ticks`: a value's period, then the jumps
    // before the next value; `jump` is the first jump after `ticks` and moves past them.
    double Step(double clock, std::int64_t ticks,
                std::vector<ClockJump>::const_iterator& jump) const {
        clock += period;
        for (; jump != jumps.end() && jump->ticks == ticks + 1; ++jump) {
            clock += static_cast<double>(jump->lostValues) * period;
        }
        return clock;
    }
};

template <class Visit>
void ReducedValues::ForEachClock(std::int64_t from, std::int64_t to, Visit&& visit) const {
    if (from >= to) {
        return;
    }
    double clock = ClockAt(from);
    auto jump = JumpAfter(from);
    for (std::int64_t ticks = from;; ++ticks) {
        visit(ticks, clock);
        if (ticks + 1 == to) {
            return;
        }
        clock = Step(clock, ticks, jump);
    }
}

}  // namespace sonotime
