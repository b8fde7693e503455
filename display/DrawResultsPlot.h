#pragma once

#include "DisplayStyle.h"
#include "DrawingSurface.h"
#include "ExperimentResults.h"

namespace sonotime {

// The results plot of an experiment with one: the rates of a picket fence or a pulley over time
// with the fitted line, a pendulum's periods with their mean and the band of one standard
// deviation around it, or the acceleration of each pair of two gates with their mean. Points left
// out of the results are drawn as crosses; the axes carry the quantities' names and units, and
// the top right corner names the chief result with its uncertainty. False, with nothing drawn,
// when the experiment has no points to show.
bool DrawResultsPlot(DrawingSurface& surface, const Rect& rect, const DisplayStyle& style,
                     const ExperimentResults& results);

// "a = 9.8101 ± 0.0021 m/s^2 (N = 19)": a result as its label says it; "not enough passages"
// in place of the numbers of one that could not be computed.
std::string ResultLabel(const ExperimentResults::Result& result);

}  // namespace sonotime
