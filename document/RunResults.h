#pragma once

#include <span>
#include <vector>

#include "ExperimentResults.h"
#include "Run.h"
#include "RunsFit.h"
#include "VariedQuantity.h"

namespace sonotime {

// The results of a run's experiment from its tables, its parameters and its passages left out
// and, where one is known that fits its tables, how sure its crossing times are (the part of the
// uncertainty that only its sound tells; without it when none is known).
ExperimentResults ExperimentResultsOf(const Run& run);

// Each run as the fit over runs takes it (MainResultOf its results, its varied value, whether
// the graph leaves it out), in the order of `runs`: what the window's runs table and the command
// line's both show and fit.
std::vector<RunPoint> RunPointsOf(std::span<const Run> runs);

// `law` fitted to the runs' main results against the document's quantity. The runs the graph
// takes must be of one experiment, since their main results are then one quantity; otherwise
// the fit says which differ and fits nothing.
RunsFit RunsFitOf(std::span<const Run> runs, RunsLaw law, const VariedQuantity& quantity);

}  // namespace sonotime
