#pragma once

#include <span>
#include <string>

#include "DrawingSurface.h"
#include "Readout.h"

namespace sonotime {

// The presentation screen's light, high-contrast colours: black digits on white.
constexpr Color PresentationBackground = White;

// One readout filling `rect`, to be read from the back of a room: its quantity at the top, the
// value in digits as large as the width allows (their cell never less than two fifths of the
// height), its uncertainty and unit below, and the run at the bottom. A value that does not
// exist yet shows as a dash. A small value that would be long is shown in milli-units.
void DrawPresentation(DrawingSurface& surface, const Rect& rect, const Readout& readout,
                      const std::string& runName);
// Several readouts (one a gate of a run with two), each in a band of its own, one below the
// other above the run's name.
void DrawPresentation(DrawingSurface& surface, const Rect& rect, std::span<const Readout> readouts,
                      const std::string& runName);

}  // namespace sonotime
