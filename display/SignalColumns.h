#pragma once

#include <cstdint>
#include <vector>

#include "EngineWindow.h"
#include "ReducedValues.h"

namespace sonotime {

// A stretch of the chart's time axis, in seconds.
struct TimeSpan {
    double start = 0.0;
    double end = 0.0;

    double Length() const { return end - start; }
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// The time of the first and of the last value the engine stored of a run's values (the first
// MeasurementEngine::DiscardedValues are never stored); an empty span without such values.
TimeSpan SpanOf(const ReducedValues& values);
TimeSpan SpanOf(const EngineWindow& window);

// The points the chart draws of a signal over a span of time, never more than two a column of
// pixels. Where the span holds no more values than twice the columns, they are the values
// themselves, with the one before and the one after the span so that the line runs to the
// plot's edges. Otherwise each column gets its smallest and largest value: the whole blocks
// inside a column give theirs from the per-block ranges, so that a chart of a whole run reads a
// few partial blocks a column and not every value. Values that are no number are left out. The
// arrays keep their room between paints.
class SignalColumns {
  public:
    void Fill(const ReducedValues& values, TimeSpan span, std::int32_t columns);
    void Fill(const EngineWindow& window, TimeSpan span, std::int32_t columns);

    std::int32_t Count() const { return count; }
    // Room for at least one point, so that a plot may read the first of none.
    const double* Times() const { return times.data(); }
    const double* Levels() const { return levels.data(); }
    // The points are the values themselves rather than the columns' ranges.
    bool ValuesThemselves() const { return themselves; }
    // The smallest and the largest level among the points; low > high without any.
    double Low() const { return low; }
    double High() const { return high; }

  private:
    template <class Source>
    void FillFrom(const Source& source, TimeSpan span, std::int32_t columns);
    void Add(double time, double level);

    std::vector<double> times = std::vector<double>(1);
    std::vector<double> levels = std::vector<double>(1);
    std::int32_t count = 0;
    bool themselves = true;
    double low = 0.0;
    double high = 0.0;
};

}  // namespace sonotime
