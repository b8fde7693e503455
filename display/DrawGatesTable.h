#pragma once

#include "DrawingSurface.h"
#include "GatePairing.h"
#include "TableRows.h"
#include "ViewState.h"

namespace sonotime {

// The gates table of a two-gate run across the bottom of `rect`: a title row and the rows of the
// pairing that fit, the newest at the bottom: the newest, or those from the view's first row on
// (`shown`, when given, gets the rows the table showed). The columns follow the view's choice as
// the crossing table's do: time instants give tA and tB, time differences tAB, object speed vA, vB,
// vAB and a; the direction is shown with any of them. Without a column nothing is drawn. The
// font follows the table's width, so that every column stays readable on a small screen and on
// paper alike. Without `complete` (the run's passages were not all kept) the table's last line
// says that later passages are not paired. Returns the part of `rect` above the table and its gap
// to the chart.
Rect DrawGatesTable(DrawingSurface& surface, const Rect& rect, EdgeForm edge, const ViewState& view,
                    const GatePairing& pairing, bool complete = true, TableRows* shown = nullptr);

}  // namespace sonotime
