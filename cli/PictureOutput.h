#pragma once

#include <cstdio>

#include "AcquisitionSettings.h"
#include "DrawRunsPlot.h"
#include "ExperimentResults.h"
#include "GatePassages.h"
#include "MeasurementEngine.h"
#include "PictureOptions.h"

namespace sonotime {

// Draws the display of the finished measurement into the picture file, with the drawing the
// window uses: PNG and SVG as the screen draws them, PDF as a printed page. Nothing to do
// without a picture path. Returns the exit code: 0, or 1 with one line on `err` naming the file
// and why it could not be written.
// Before a measurement: a picture that cannot be written because its folder is missing, or
// because the name is taken by a folder, is refused at once (exit code 1 with one line on `err`)
// rather than after the run. 0 otherwise.
int RefuseUnwritablePicture(const PictureOptions& picture, std::FILE* err);

// With `engineB` and `passages` of a two-gate run the level-crossing display shows both gates
// and the gates table, as the window does. With the picture's `results` it is the results plot
// of `results`.
int WritePicture(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                 const PictureOptions& picture, std::FILE* err,
                 const MeasurementEngine* engineB = nullptr, const GatePassages* passages = nullptr,
                 const ExperimentResults* results = nullptr);

// Draws the graph of results over runs into the picture file (PNG and SVG as the window draws
// it, PDF as a printed page). Nothing to do without a picture path. Returns the exit code: 0
// (with a warning on `err` when no run has both a value and a result to draw), or 1 with one
// line on `err` naming the file and why it could not be written.
int WriteRunsPicture(const RunsGraph& graph, const PictureOptions& picture, std::FILE* err);

}  // namespace sonotime
