#pragma once

#include <cstdio>

#include "AcquisitionSettings.h"
#include "MeasurementEngine.h"
#include "PictureOptions.h"

namespace sonotime {

// Draws the display of the finished measurement into the picture file, with the drawing the
// window uses: PNG and SVG as the screen draws them, PDF as a printed page. Nothing to do
// without a picture path. Returns the exit code: 0, or 1 with one line on `err` naming the file
// and why it could not be written.
int WritePicture(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                 const PictureOptions& picture, std::FILE* err);

}  // namespace sonotime
