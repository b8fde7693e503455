#include "ReducedValues.h"

#include <algorithm>

#include "MeasurementEngine.h"

namespace sonotime {

void ReducedValues::Start(bool rawSamples, double samplePeriod, std::int64_t expectedCount) {
    raw = rawSamples;
    period = samplePeriod;
    count = 0;
    gaps.clear();
    samples.clear();
    values.clear();
    extremes.Clear();
    blockClock.clear();
    jumps.clear();
    if (expectedCount > 0) {
        if (raw) {
            samples.reserve(expectedCount);
        } else {
            values.reserve(expectedCount);
        }
    }
}

void ReducedValues::Append(std::span<const double> reduced) {
    if (raw) {
        // value = sample / 32768 exactly, so the sample comes back exactly.
        for (const double value : reduced) {
            samples.push_back(static_cast<std::int16_t>(value * 32768));
        }
    } else {
        values.insert(values.end(), reduced.begin(), reduced.end());
    }
    count += static_cast<std::int64_t>(reduced.size());
}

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

void ReducedValues::Finish() {
    if (raw) {
        extremes.Note(std::span<const std::int16_t>(samples));
    } else {
        extremes.Note(std::span<const double>(values));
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
    blockClock.clear();
    blockClock.reserve(count / BlockSize + 1);
    double clock = 0.0;
    auto jump = jumps.cbegin();
    if (jump != jumps.cend() && jump->ticks == 0) {
        clock += static_cast<double>(jump->lostValues) * period;
        ++jump;
    }
    for (std::int64_t ticks = 0; ticks <= count; ++ticks) {
        if (ticks % BlockSize == 0) {
            blockClock.push_back(clock);
        }
        clock = Step(clock, ticks, jump);
    }
}

std::vector<ReducedValues::ClockJump>::const_iterator ReducedValues::JumpAfter(
    std::int64_t ticks) const {
    return std::upper_bound(jumps.begin(), jumps.end(), ticks,
                            [](std::int64_t t, const ClockJump& jump) { return t < jump.ticks; });
}

double ReducedValues::ClockAt(std::int64_t ticks) const {
    const std::int64_t start = ticks / BlockSize * BlockSize;
    double clock = blockClock[ticks / BlockSize];
    auto jump = JumpAfter(start);
    for (std::int64_t i = start; i < ticks; ++i) {
        clock = Step(clock, i, jump);
    }
    return clock;
}

double ReducedValues::BlockMin(std::int64_t block) const {
    return raw && rawSign < 0 ? -extremes.Max(block) : extremes.Min(block);
}

double ReducedValues::BlockMax(std::int64_t block) const {
    return raw && rawSign < 0 ? -extremes.Min(block) : extremes.Max(block);
}

template <class Hit, class BlockMayHit>
std::int64_t ReducedValues::ScanForward(std::int64_t from, std::int64_t to, Hit hit,
                                        BlockMayHit blockMayHit) const {
    std::int64_t i = from;
    while (i < to) {
        const std::int64_t block = i / BlockSize;
        const std::int64_t blockEnd = std::min((block + 1) * BlockSize, to);
        if (blockMayHit(block)) {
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

template <class Hit, class BlockMayHit>
std::int64_t ReducedValues::ScanBackward(std::int64_t from, std::int64_t to, Hit hit,
                                         BlockMayHit blockMayHit) const {
    std::int64_t i = to - 1;
    while (i >= from) {
        const std::int64_t block = i / BlockSize;
        const std::int64_t blockStart = std::max(block * BlockSize, from);
        if (blockMayHit(block)) {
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
