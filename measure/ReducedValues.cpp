/*
 * Stores a run's reduced values, in memory or in a scratch file, and finds times and level
 * crossings in them quickly. Start comes first, then Append and AddGap in the order of the sound,
 * then Finish, which sets the pointers, the extremes and the clock table that reading relies on.
 * Searches skip blocks whose smallest and largest values rule out a match, and a time is counted
 * on from the nearest stored clock before it.
 */
#include "ReducedValues.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "MeasurementEngine.h"

namespace sonotime {

void ReducedValues::Start(bool rawSamples, double samplePeriod, std::int64_t expectedCount,
                          const std::string& scratchFolder) {
    raw = rawSamples;
    period = samplePeriod;
    count = 0;
    gaps.clear();
    samples.clear();
    values.clear();
    file.reset();
    storeNote.clear();
    lost = false;
    sampleData = nullptr;
    valueData = nullptr;
    extremes.Clear();
    strideClock.clear();
    jumps.clear();
    if (!scratchFolder.empty()) {
        file = std::make_unique<ScratchFile>();
        if (!file->Create(scratchFolder)) {
            KeepInMemory(file->Error());
        }
    }
    if (file) {
        extremes.Reserve(expectedCount, raw);
    }
    const std::int64_t room = file ? FlushCount : expectedCount;
    if (room > 0) {
        if (raw) {
            samples.reserve(room);
        } else {
            values.reserve(room);
        }
    }
}

void ReducedValues::Append(std::span<const double> reduced) {
    // Raw samples must come in with the sign 1: with -1 the sample -32768 would turn into 32768,
    // which 16 bits cannot hold.
    if (raw) {
        // value = sample / 32768 exactly, so the sample comes back exactly.
        for (const double value : reduced) {
            samples.push_back(static_cast<std::int16_t>(value * 32768));
        }
    } else {
        values.insert(values.end(), reduced.begin(), reduced.end());
    }
    count += static_cast<std::int64_t>(reduced.size());
    if (file && static_cast<std::int64_t>(raw ? samples.size() : values.size()) >= FlushCount) {
        Flush();
    }
}

void ReducedValues::Flush() {
    const bool written = raw ? file->Append(samples.data(), samples.size() * sizeof samples[0])
                             : file->Append(values.data(), values.size() * sizeof values[0]);
    if (!written) {
        KeepInMemory(file->Error());
        return;
    }
    if (raw) {
        extremes.Add(std::span<const std::int16_t>(samples));
        samples.clear();
    } else {
        extremes.Add(std::span<const double>(values));
        values.clear();
    }
}

void ReducedValues::KeepInMemory(const std::string& why) {
    // Copied first, since the text may belong to the file that is dropped below.
    storeNote = why;
    if (file && file->Size() > 0) {
        // The values written so far come first.
        const std::size_t written = file->Size() / ValueBytes();
        // Builds a new vector with the file's values in front and the buffered ones behind, then
        // swaps it in. A failed read still keeps the length right, but sets lost, and Finish then
        // returns false.
        const auto readBack = [&](auto& store) {
            std::vector<typename std::decay_t<decltype(store)>::value_type> all(written);
            if (!file->Read(0, all.data(), file->Size())) {
                lost = true;
            }
            all.insert(all.end(), store.begin(), store.end());
            store.swap(all);
        };
        if (raw) {
            readBack(samples);
        } else {
            readBack(values);
        }
        if (lost) {
            storeNote += ", and the values written to it cannot be read back";
        }
    }
    file.reset();
}

// A gap belongs before the next value, whose index is count. Gaps of 3 and 5 with no value between
// them become one of 8, so no two share an index; Finish relies on that when it looks for a single
// jump at tick 0.
void ReducedValues::AddGap(std::int64_t lostValues) {
    if (lostValues <= 0) {
        return;
    }
    if (!gaps.empty() && gaps.back().index == count) {
        gaps.back().lostValues += lostValues;
    } else {
        gaps.push_back({count, lostValues});
    }
}

bool ReducedValues::Finish() {
    if (file) {
        Flush();
    }
    // Flush may have dropped the file and moved the values to memory, and so may a failed Map,
    // hence the repeated tests.
    if (file && !file->Map()) {
        KeepInMemory(file->Error());
    }
    if (file) {
        sampleData = static_cast<const std::int16_t*>(file->Data());
        valueData = static_cast<const double*>(file->Data());
        samples = {};
        values = {};
        extremes.ShrinkToFit();
    } else {
        if (raw) {
            extremes.Note(std::span<const std::int16_t>(samples));
        } else {
            extremes.Note(std::span<const double>(values));
        }
        // These point into the vectors, so nothing may be appended afterwards: growth could move
        // the store and leave them dangling.
        sampleData = samples.data();
        valueData = values.data();
    }
    // A gap before value `index` comes before the engine's stored value index -
    // DiscardedValues (a gap among the discarded values has no place on the clock).
    jumps.clear();
    for (const Gap& gap : gaps) {
        const std::int64_t ticks = gap.index - MeasurementEngine::DiscardedValues;
        if (ticks >= 0) {
            jumps.push_back({ticks, gap.lostValues});
        }
    }
    // The engine's clock is a running sum; it is followed here one addition at a
    // time so that every time read from it is the engine's to the last bit.
    strideClock.clear();
    strideClock.reserve(count / ClockStride + 1);
    double clock = 0.0;
    auto jump = jumps.cbegin();
    // A stored clock includes a jump at its own tick. A gap of 5 values before the first stored
    // one therefore makes the table begin at 5 periods, not at 0.
    if (jump != jumps.cend() && jump->ticks == 0) {
        clock += static_cast<double>(jump->lostValues) * period;
        ++jump;
    }
    for (std::int64_t ticks = 0; ticks <= count; ++ticks) {
        if (ticks % ClockStride == 0) {
            strideClock.push_back(clock);
        }
        clock = Step(clock, ticks, jump);
    }
    return !lost;
}

void ReducedValues::ReleasePages() const {
    Release(0, count);
}

void ReducedValues::Release(std::int64_t from, std::int64_t to) const {
    if (file) {
        file->Release(static_cast<std::size_t>(from) * ValueBytes(),
                      static_cast<std::size_t>(to - from) * ValueBytes());
    }
}

// The search is for a jump strictly after `ticks`. With jumps at ticks 4 and 9, asking for 4 gives
// the one at 9, because the clock stored for 4 already has the first.
std::vector<ReducedValues::ClockJump>::const_iterator ReducedValues::JumpAfter(
    std::int64_t ticks) const {
    return std::upper_bound(jumps.begin(), jumps.end(), ticks,
                            [](std::int64_t t, const ClockJump& jump) { return t < jump.ticks; });
}

// Starts from the stored clock at or before `ticks`, which must not be negative, and repeats the
// additions from there. With a stride of 4, tick 10 would take entry 2, for tick 8, and two steps.
double ReducedValues::ClockAt(std::int64_t ticks) const {
    const std::int64_t start = ticks / ClockStride * ClockStride;
    double clock = strideClock[static_cast<std::size_t>(ticks / ClockStride)];
    auto jump = JumpAfter(start);
    for (std::int64_t i = start; i < ticks; ++i) {
        clock = Step(clock, i, jump);
    }
    return clock;
}

void ReducedValues::WidenToBlocks(std::int64_t first, std::int64_t last, double& low,
                                  double& high) const {
    double smallest = 0.0;
    double largest = 0.0;
    extremes.RangeOf(first, last, smallest, largest);
    // A raw block read with the sign -1 has the negated, swapped range.
    if (raw && rawSign < 0) {
        std::swap(smallest, largest);
        smallest = -smallest;
        largest = -largest;
    }
    low = std::min(low, smallest);
    high = std::max(high, largest);
}

// The extremes are kept without the sign, so it can change with no rebuild; a block from -0.25 to
// 0.5 read with -1 has the minimum -0.5.
double ReducedValues::BlockMin(std::int64_t block) const {
    return raw && rawSign < 0 ? -extremes.Max(block) : extremes.Min(block);
}

double ReducedValues::BlockMax(std::int64_t block) const {
    return raw && rawSign < 0 ? -extremes.Min(block) : extremes.Max(block);
}

// `blockMayHit` must accept any block that holds a hit, or the hit is missed; accepting too many
// just costs reading. Returns `to` when nothing is found, which DetectFrom takes as no turn.
template <class Hit, class BlockMayHit>
std::int64_t ReducedValues::ScanForward(std::int64_t from, std::int64_t to, Hit hit,
                                        BlockMayHit blockMayHit) const {
    std::int64_t i = from;
    while (i < to) {
        const std::int64_t block = i / BlockSize;
        const std::int64_t blockEnd = std::min((block + 1) * BlockSize, to);
        if (blockMayHit(block)) {
            NoteScatteredRead();
            for (; i < blockEnd; ++i) {
                if (hit(Value(i))) {
                    return i;
                }
            }
        }
        i = blockEnd;
    }
    return to;
}

// Returns -1 when nothing is found or the range is empty, as when the turn is the very next value
// and there is no anchor to move.
template <class Hit, class BlockMayHit>
std::int64_t ReducedValues::ScanBackward(std::int64_t from, std::int64_t to, Hit hit,
                                         BlockMayHit blockMayHit) const {
    std::int64_t i = to - 1;
    while (i >= from) {
        const std::int64_t block = i / BlockSize;
        const std::int64_t blockStart = std::max(block * BlockSize, from);
        if (blockMayHit(block)) {
            NoteScatteredRead();
            for (; i >= blockStart; --i) {
                if (hit(Value(i))) {
                    return i;
                }
            }
        }
        i = blockStart - 1;
    }
    return -1;
}

std::int64_t ReducedValues::FirstBelow(std::int64_t from, std::int64_t to, double level) const {
    return ScanForward(
        from, to, [level](double v) { return v < level; },
        [&](std::int64_t block) { return BlockMin(block) < level; });
}

// A value equal to the level counts as above it, here and in the block test, so FirstBelow and
// this split the values without overlap.
std::int64_t ReducedValues::FirstAtOrAbove(std::int64_t from, std::int64_t to, double level) const {
    return ScanForward(
        from, to, [level](double v) { return v >= level; },
        [&](std::int64_t block) { return BlockMax(block) >= level; });
}

std::int64_t ReducedValues::LastBelow(std::int64_t from, std::int64_t to, double level) const {
    return ScanBackward(
        from, to, [level](double v) { return v < level; },
        [&](std::int64_t block) { return BlockMin(block) < level; });
}

std::int64_t ReducedValues::LastAtOrAbove(std::int64_t from, std::int64_t to, double level) const {
    return ScanBackward(
        from, to, [level](double v) { return v >= level; },
        [&](std::int64_t block) { return BlockMax(block) >= level; });
}

}  // namespace sonotime
