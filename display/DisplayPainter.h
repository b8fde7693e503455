#pragma once

#include "AcquisitionSettings.h"
#include "CrossingSnapshot.h"
#include "DisplaySnapshot.h"
#include "DrawCrossingPlots.h"
#include "DrawingSurface.h"
#include "Geometry.h"
#include "MeasurementEngine.h"
#include "RunChart.h"
#include "TableRows.h"
#include "ViewState.h"

namespace sonotime {

// The view's drawing: lays out the selected display from the whole client rectangle and draws
// it on a surface: the window's backing store on the screen (limited to the area being
// repainted and shown in one copy after the paint, so the view never flickers), a printer's
// page, a picture file, or a recording surface in tests. Owns the chart's arrays, allocated once
// with it, so that a paint allocates nothing for the data.
class DisplayPainter {
  public:
    DisplayPainter(const MeasurementEngine& engine, const AcquisitionSettings& settings);

    // Gate B's engine and the passages of both gates: while a two-gate run's passages are in
    // use, the level-crossing display shows both gates' signals and the gates table.
    void SetSecondGate(const MeasurementEngine* engineB, const GatePassages* passages) {
        gateB = engineB;
        gatePassages = passages;
    }

    // The shown run's kept values, gate A's and gate B's (null: not held), from which the
    // chart draws any span of the run.
    void SetRunValues(const ReducedValues* gateA, const ReducedValues* gateB) {
        runChart.gateA = gateA;
        runChart.gateB = gateB;
    }
    // What the chart showed on the screen's last paint: its data area and span of time.
    const RunChart::Shown& ChartShown() const { return runChart.shown; }

    // Draws the display: the area the surface can reach is first cleared to its background
    // colour. With an empty history nothing at all is drawn: returns false. On a printer
    // `printRect` comes in as the page's drawing rectangle and goes out as the centred print
    // box; on the screen it is not used.
    bool DrawDisplay(DrawingSurface& surface, const ViewState& view, const Rect& clientRect,
                     Rect& printRect);

    // Whether a measurement runs: the screen of an idle view without values shows how to begin.
    bool MeasurementRunning() const { return settings.running.load(); }

    // The part of the screen that the values captured since the last paint change. While a
    // measurement runs in the level-crossing display and the window still shows the crossing
    // tables that the engine holds, that is the signal's chart alone: between two crossings a
    // capture repaint need not draw the table and the plots again. Otherwise it is the whole
    // client rectangle.
    Rect AreaChangedByNewValues(const ViewState& view, const Rect& clientRect);
    // True after a paint of the chart alone that found crossings the table and the plots do not
    // show yet: the whole client area must then be painted.
    bool RestOfScreenIsStale() const { return restOfScreenStale; }

    // The rows the level-crossing display's table showed on the screen's last paint: how many
    // there are, how many fit, which came first. The view scrolls the table by them.
    const TableRows& TableRowsShown() const { return tableRows; }

  private:
    // Notes what the screen shows outside the chart after a paint of `drawnArea`.
    void NoteScreenPaint(const ViewState& view, bool running, const Rect& clientRect,
                         const Rect& drawnArea, const Rect& chartArea);

    // What the screen outside the chart shows of the passages: their log's version with two
    // gates in use, -1 without. The caller holds gate A's lock.
    std::int64_t PassagesShown() const;

    const MeasurementEngine& engine;
    const AcquisitionSettings& settings;
    const MeasurementEngine* gateB = nullptr;
    const GatePassages* gatePassages = nullptr;
    DisplaySnapshot snapshot;
    CrossingPlotPoints plotPoints;
    RunChart runChart;
    RunChart printedChart;  // a page's chart leaves what the screen showed as it was

    // The screen outside the level-crossing display's chart, as the last paint of the whole
    // client area left it.
    struct ScreenOutsideChart {
        bool known = false;
        ViewState view;
        Rect clientRect;
        Rect chartArea;
        CrossingSnapshot crossings;
        std::int64_t passages = -1;
        double gateDistance = 0.0;
    };
    ScreenOutsideChart shown;
    bool restOfScreenStale = false;
    TableRows tableRows;
    CrossingSnapshot latestCrossings;  // room for the engine's tables when they are compared
};

}  // namespace sonotime
