#include "SignalColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MeasurementEngine.h"

namespace sonotime {
namespace {

constexpr std::int64_t Discarded = MeasurementEngine::DiscardedValues;

// The first value in [from, to) of `source` whose time is not before `time`, or `to`.
template <class Source>
std::int64_t FirstAtOrAfterBySearch(const Source& source, std::int64_t from, std::int64_t to,
                                    double time) {
    while (from < to) {
        const std::int64_t middle = from + (to - from) / 2;
        if (source.Time(middle) < time) {
            from = middle + 1;
        } else {
            to = middle;
        }
    }
    return from;
}

// A run's kept values as the chart reads them: value i (from Begin() on) at the engine's clock.
struct KeptSource {
    static constexpr std::int64_t BlockSize = ReducedValues::BlockSize;
    const ReducedValues& values;

    std::int64_t Begin() const { return Discarded; }
    std::int64_t End() const { return values.Count(); }
    double Time(std::int64_t i) const { return values.ClockAt(i - Discarded); }
    double Value(std::int64_t i) const { return values.Value(i); }
    void WidenToBlocks(std::int64_t first, std::int64_t last, double& low, double& high) const {
        values.WidenToBlocks(first, last, low, high);
    }
    // The clock is noted every ClockStride values and elsewhere up to a stride's additions
    // away: the search goes over the noted values first, then walks one stride.
    std::int64_t FirstAtOrAfter(std::int64_t from, std::int64_t to, double time) const {
        constexpr std::int64_t Stride = ReducedValues::ClockStride;
        if (from >= to) {
            return to;
        }
        // The strides of the clock (from ticks 0 on) that begin inside [from, to).
        std::int64_t first = (from - Discarded + Stride - 1) / Stride;
        std::int64_t last = (to - 1 - Discarded) / Stride + 1;
        while (first < last) {
            const std::int64_t middle = first + (last - first) / 2;
            if (Time(middle * Stride + Discarded) < time) {
                first = middle + 1;
            } else {
                last = middle;
            }
        }
        // Stride `first` is the first to begin at or after `time`: the value lies in the one
        // before it, or is its first.
        const std::int64_t low = std::max(from, (first - 1) * Stride + Discarded);
        const std::int64_t high = std::min(to, first * Stride + Discarded);
        std::int64_t found = high;
        values.ForEachClock(low - Discarded, high - Discarded,
                            [&](std::int64_t ticks, double clock) {
                                if (found == high && clock >= time) {
                                    found = ticks + Discarded;
                                }
                            });
        return found;
    }
};

// The engine's window: evenly spaced values, few enough to read one by one.
struct WindowSource {
    static constexpr std::int64_t BlockSize = 0;
    const EngineWindow& window;

    std::int64_t Begin() const { return 0; }
    std::int64_t End() const { return window.count; }
    double Time(std::int64_t i) const {
        return window.startTime + static_cast<double>(i) * window.period;
    }
    double Value(std::int64_t i) const { return window.values[static_cast<std::size_t>(i)]; }
    void WidenToBlocks(std::int64_t, std::int64_t, double&, double&) const {}
    std::int64_t FirstAtOrAfter(std::int64_t from, std::int64_t to, double time) const {
        return FirstAtOrAfterBySearch(*this, from, to, time);
    }
};

// Widens [low, high] to the values in [from, to) that are numbers, one by one.
template <class Source>
void WidenToValues(const Source& source, std::int64_t from, std::int64_t to, double& low,
                   double& high) {
    for (std::int64_t i = from; i < to; ++i) {
        const double value = source.Value(i);
        if (value == value) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
}

// The smallest and largest value in [from, to), whole blocks from their ranges.
template <class Source>
void RangeOf(const Source& source, std::int64_t from, std::int64_t to, double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -std::numeric_limits<double>::infinity();
    if constexpr (Source::BlockSize > 0) {
        const std::int64_t firstBlock = (from + Source::BlockSize - 1) / Source::BlockSize;
        const std::int64_t lastBlock = to / Source::BlockSize;
        if (firstBlock < lastBlock) {
            WidenToValues(source, from, firstBlock * Source::BlockSize, low, high);
            source.WidenToBlocks(firstBlock, lastBlock, low, high);
            WidenToValues(source, lastBlock * Source::BlockSize, to, low, high);
            return;
        }
    }
    WidenToValues(source, from, to, low, high);
}

}  // namespace

TimeSpan SpanOf(const ReducedValues& values) {
    if (values.Count() <= Discarded) {
        return {};
    }
    return {values.ClockAt(0), values.ClockAt(values.Count() - 1 - Discarded)};
}

TimeSpan SpanOf(const EngineWindow& window) {
    if (window.count <= 0) {
        return {};
    }
    return {window.startTime,
            window.startTime + static_cast<double>(window.count - 1) * window.period};
}

void SignalColumns::Fill(const ReducedValues& values, TimeSpan span, std::int32_t columns) {
    FillFrom(KeptSource{values}, span, columns);
}

void SignalColumns::Fill(const EngineWindow& window, TimeSpan span, std::int32_t columns) {
    FillFrom(WindowSource{window}, span, columns);
}

void SignalColumns::Add(double time, double level) {
    if (static_cast<std::size_t>(count) == times.size()) {
        times.resize(times.size() * 2);
        levels.resize(levels.size() * 2);
    }
    times[static_cast<std::size_t>(count)] = time;
    levels[static_cast<std::size_t>(count)] = level;
    ++count;
    low = std::min(low, level);
    high = std::max(high, level);
}

template <class Source>
void SignalColumns::FillFrom(const Source& source, TimeSpan span, std::int32_t columns) {
    count = 0;
    themselves = true;
    low = std::numeric_limits<double>::infinity();
    high = -std::numeric_limits<double>::infinity();
    columns = std::max(columns, 1);
    const std::int64_t begin = source.Begin();
    const std::int64_t end = source.End();
    if (begin >= end || !(span.end >= span.start)) {
        return;
    }
    const std::int64_t first = source.FirstAtOrAfter(begin, end, span.start);
    const std::int64_t after =
        source.FirstAtOrAfter(first, end, std::nextafter(span.end, INFINITY));
    const std::size_t room = static_cast<std::size_t>(columns) * 2 + 2;
    if (times.size() < room) {
        times.resize(room);
        levels.resize(room);
    }
    if (after - first <= 2 * static_cast<std::int64_t>(columns)) {
        // Deep in: the values themselves, and their neighbours outside the span.
        for (std::int64_t i = std::max(first - 1, begin); i < std::min(after + 1, end); ++i) {
            const double value = source.Value(i);
            if (value == value) {
                Add(source.Time(i), value);
            }
        }
        return;
    }
    themselves = false;
    const double width = span.Length() / columns;
    std::int64_t from = first;
    double last = 0.0;
    for (std::int32_t column = 0; column < columns && from < after; ++column) {
        const std::int64_t to =
            column + 1 == columns
                ? after
                : source.FirstAtOrAfter(from, after, span.start + width * (column + 1));
        double columnLow = 0.0;
        double columnHigh = 0.0;
        RangeOf(source, from, to, columnLow, columnHigh);
        from = to;
        if (columnLow > columnHigh) {
            continue;  // no value here (lost sound) or none that is a number
        }
        const double time = span.start + width * (column + 0.5);
        // From the end nearer the previous column, so that the line joining them stays short.
        const bool downwards = count > 0 && last > (columnLow + columnHigh) / 2;
        Add(time, downwards ? columnHigh : columnLow);
        Add(time, downwards ? columnLow : columnHigh);
        last = downwards ? columnLow : columnHigh;
    }
}

}  // namespace sonotime
