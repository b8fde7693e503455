/*
 * Exports the engine's data as a titled table with units, written through DelimitedTable under the
 * engine's lock. The Tsv format is the exception: it is handed to BuildExportText and keeps that
 * function's plain titles. The helpers expect the lock to be held already.
 */
#include "FormattedExport.h"

#include "DelimitedTable.h"
#include "MeasurementEngine.h"

namespace sonotime {
namespace {

void WriteCrossings(const MeasurementEngine& engine, DelimitedTable& table) {
    table.Text("N").Text("t (s)").Text("dt (s)").Text("v (m/s)").EndRow();
    for (int i = 0; i < engine.risingCount; ++i) {
        table.Integer(i).Fixed(engine.risingTimes[i], 4);
        // Interval and speed are decided separately, and a missing one still gets its cell, so
        // each row keeps four columns. A speed that is NaN also ends up empty, through General.
        if (i < engine.risingCount - 1) {
            table.Fixed(engine.risingIntervals[i], 4);
        } else {
            table.Empty();
        }
        if (i < engine.fallingCount) {
            table.General(engine.speeds[i]);
        } else {
            table.Empty();
        }
        table.EndRow();
    }
}

// Walks `count` slots from `first`, wrapping at `capacity`, which must be above 0 because it is a
// divisor.
void WriteTimedValues(const std::vector<double>& times, const std::vector<double>& values,
                      int first, int count, int capacity, DelimitedTable& table) {
    for (int i = 0, slot = first; i < count; ++i, slot = (slot + 1) % capacity) {
        table.Fixed(times[slot], 4).General(values[slot]).EndRow();
    }
}

}  // namespace

std::string BuildFormattedExport(const MeasurementEngine& engine, ExportLayout layout,
                                 TableFormat format, bool valuesInHertz) {
    // Returns before the lock below, as BuildExportText takes it itself. valuesInHertz has no
    // effect on this path.
    if (format == TableFormat::Tsv) {
        return BuildExportText(engine, layout, "\n");
    }
    // Changes the title only; the values are written as the engine holds them.
    const char* valueTitle = valuesInHertz ? "frequency (Hz)" : "amplitude (full scale)";
    DelimitedTable table(format);
    const auto lock = engine.Lock();
    switch (layout) {
        case ExportLayout::CrossingTable:
            WriteCrossings(engine, table);
            break;
        case ExportLayout::TriggeredCapture:
            table.Text("t (s)").Text(valueTitle).EndRow();
            // The capture is no ring: with the count as capacity, the slots run straight from 0.
            // The lower bound of 1 keeps the divisor valid for an empty capture.
            WriteTimedValues(engine.capturedTimes, engine.capturedValues, 0, engine.capturedCount,
                             std::max(engine.capturedCount, 1), table);
            break;
        case ExportLayout::History: {
            table.Text("t (s)").Text(valueTitle).EndRow();
            // The oldest value lies fillCount slots behind writeIndex: 50 - 80 is -30, which in a
            // ring of 100 is slot 70.
            int oldest = engine.writeIndex - engine.fillCount;
            if (oldest < 0) {
                oldest += engine.capacity;
            }
            WriteTimedValues(engine.historyTimes, engine.historyValues, oldest, engine.fillCount,
                             engine.capacity, table);
            break;
        }
        case ExportLayout::Mean:
            table.Text(std::string("mean ") + valueTitle).EndRow();
            table.General(engine.RecentMean(10), 4).EndRow();
            break;
    }
    return table.Take();
}

}  // namespace sonotime
