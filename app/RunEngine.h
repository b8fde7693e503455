#pragma once

#include <memory>

#include "MeasurementEngine.h"
#include "Run.h"

namespace sonotime {

// The engine a kept run is shown from when only its sound and tables are at hand (a run read
// from a document): the sound analysed again with the run's settings gives the chart, and the
// run's own tables, as measured, fill the crossing tables. A run without sound shows its tables
// over an empty chart.
std::shared_ptr<const MeasurementEngine> EngineForRun(const Run& run);

// Puts `tables` into the engine's crossing tables: the newest MaxCrossings rows, as a live run
// shows them, with the rows before them counted as dropped. The caller holds the engine's lock.
void PutTables(const CrossingTables& tables, MeasurementEngine& engine);

}  // namespace sonotime
