#pragma once

#include <string>
#include <vector>

#include "DisplayStyle.h"
#include "DrawingSurface.h"
#include "RunsFit.h"

namespace sonotime {

// What the graph of results over runs shows: each run's main result against the quantity
// varied from run to run, and the law fitted to them.
struct RunsGraph {
    std::vector<RunPoint> runs;
    RunsFit fit;
    std::string xName, xUnit;  // the varied quantity ("L", "m")
    std::string yName, yUnit;  // the runs' main result ("period", "s")
};

// The graph of results over runs, in the law's straight-line form (T^2 against L for the
// square, y against 1/x, y against sin x; a power law on plain axes with its curve): each run
// with its error bars (the result's uncertainty, and the value's where one is entered), runs
// left out of the fit drawn as crosses, and the fitted line across them. Above the plot, the
// lines of RunsFitText. False, with nothing drawn, when no run has both a value and a result.
bool DrawRunsPlot(DrawingSurface& surface, const Rect& rect, const DisplayStyle& style,
                  const RunsGraph& graph);

// The fit as it is written above the graph and in the window: the law with its parameters
// ± their standard uncertainties ("y^2 against x: slope = 4.024 ± 0.011 s^2/m, intercept =
// ..."), or why there is none ("not enough runs"); the derived value ("g = 9.81 ± 0.03
// m/s^2"); then the runs the fit passes by, each with its reason.
std::vector<std::string> RunsFitText(const RunsGraph& graph);

// The axes' titles of the graph: the varied quantity and the result in the law's straight-line
// form ("period^2 [s^2]", "1/L [1/m]", "sin(angle)").
std::string RunsAxisX(const RunsGraph& graph);
std::string RunsAxisY(const RunsGraph& graph);

}  // namespace sonotime
