#pragma once

#include "CrossingTables.h"
#include "MeasurementEngine.h"

namespace sonotime {

// Puts `tables` into the engine's crossing tables: the newest MaxCrossings rows, as a live run
// shows them, with the rows before them counted as dropped (and kept as its earlier passages where
// it keeps every one), so that a run read from a document shows its tables as measured while its
// sound gives only the chart. The caller holds the engine's lock.
void PutTables(const CrossingTables& tables, MeasurementEngine& engine);

}  // namespace sonotime
