#pragma once

#include <QRect>
#include <span>
#include <string>

#include "DisplayPainter.h"
#include "ExperimentResults.h"
#include "ExportLayout.h"
#include "GatePairing.h"

class QPrinter;
class QWidget;

namespace sonotime {

class PrintedReport;
struct Run;
struct RunsFit;
struct VariedQuantity;

// One paint of the view: the display is laid out from the widget's whole client rectangle and
// drawn into the window's backing store within `area`, at the screen's own pixel density, and
// shown in one copy. With an empty history nothing is drawn and the window keeps what it showed,
// but for an idle view, which shows the lines that tell a new user how to begin.
// Call from the widget's paintEvent.
// `client`, when not empty, is the part of the widget the display takes (the rest holds a
// scroll bar).
void PaintDisplayOnWidget(QWidget& widget, const QRect& area, DisplayPainter& painter,
                          const ViewState& view, const QRect& client = {});

// One printed page (printer or print preview): the display in the centred print box, flat
// monochrome edges. With an empty history the page stays empty.
void PrintDisplay(QPrinter& printer, DisplayPainter& painter, const ViewState& view);

// The printed report (printer or print preview): the display on the first page, then the
// report's header and every row of its tables on as many pages as they need.
void PrintReport(QPrinter& printer, PrintedReport& report);

// Puts the layout's table on the system clipboard as plain text, in the clipboard's form with
// the user's decimal separator (the system locale's). Returns the text.
std::string CopyTableToClipboard(const MeasurementEngine& engine, ExportLayout layout);
// The same for the gates table of a two-gate run.
std::string CopyGatesTableToClipboard(const GatePairing& pairing);
// An experiment's results as their table, with the user's decimal separator.
std::string CopyResultsToClipboard(const ExperimentResults& results);
// The results over runs as their table (WriteRunsResultsTable), with the user's decimal
// separator.
std::string CopyRunsResultsToClipboard(std::span<const Run> runs, const VariedQuantity& quantity,
                                       const RunsFit& fit);

}  // namespace sonotime
