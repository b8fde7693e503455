#include "DisplayPainter.h"

#include "DrawChart.h"
#include "DrawCrossingTable.h"
#include "DrawGatesTable.h"
#include "DrawMeter.h"
#include "PrintBox.h"

namespace sonotime {
namespace {

// The version of the passages a paint showed, -1 when it showed one gate.
std::int64_t PassagesIn(const DisplaySnapshot& snapshot) {
    return snapshot.gateB.shown ? snapshot.gateB.pairedVersion : -1;
}

}  // namespace

DisplayPainter::DisplayPainter(const MeasurementEngine& engine, const AcquisitionSettings& settings)
    : engine(engine), settings(settings) {}

bool DisplayPainter::DrawDisplay(DrawingSurface& surface, const ViewState& view,
                                 const Rect& clientRect, Rect& printRect) {
    if (!snapshot.Take(engine, settings, view, gateB, gatePassages)) {
        return false;
    }
    DisplayStyle style{EdgeForm::Sunken, surface.IsPrinting(), settings.running.load()};
    // The layout always comes from the whole client rectangle, also when only a part of the
    // window is repainted; on paper from the print box.
    Rect rect = clientRect;
    if (style.printing) {
        printRect = PrintBox(printRect);
        rect = printRect;
        style.edge = EdgeForm::Flat;
    }

    const Rect drawnArea = surface.GetClipBox();
    surface.FillSolidRect(drawnArea, surface.GetBkColor());
    Rect chartArea;
    if (view.displayMode == DisplayMode::LevelCrossing) {
        TableRows* rows = style.printing ? nullptr : &tableRows;
        rect = snapshot.gateB.shown
                   ? DrawGatesTable(surface, rect, style.edge, view, snapshot.gateB.pairing,
                                    snapshot.gateB.pairingComplete, rows)
                   : DrawCrossingTable(surface, rect, style.edge, view, snapshot.crossings, rows);
    }
    if (view.displayMode == DisplayMode::Meter) {
        DrawMeter(surface, rect, style.edge, snapshot.recentMean);
    } else {
        RunChart& chart = style.printing ? printedChart : runChart;
        if (style.printing) {
            printedChart.gateA = runChart.gateA;
            printedChart.gateB = runChart.gateB;
        }
        chartArea = DrawChart(surface, rect, style, view, snapshot, plotPoints, chart);
    }
    if (!style.printing) {
        NoteScreenPaint(view, style.running, clientRect, drawnArea, chartArea);
    }
    return true;
}

void DisplayPainter::NoteScreenPaint(const ViewState& view, bool running, const Rect& clientRect,
                                     const Rect& drawnArea, const Rect& chartArea) {
    restOfScreenStale = false;
    // Only while a measurement runs does the chart keep to its plot area.
    if (view.displayMode != DisplayMode::LevelCrossing || !running) {
        shown.known = false;
    } else if (drawnArea.Covers(clientRect)) {
        // Field by field: the tables are copied into the room they already have.
        shown.known = true;
        shown.view = view;
        shown.clientRect = clientRect;
        shown.chartArea = chartArea;
        shown.crossings = snapshot.crossings;
        shown.passages = PassagesIn(snapshot);
        shown.gateDistance = settings.gateDistance;
    } else if (shown.known && shown.view == view && shown.clientRect == clientRect &&
               shown.chartArea.Covers(drawnArea)) {
        // The chart alone was drawn; the rest still shows the tables of the last whole paint.
        restOfScreenStale = !snapshot.crossings.SameRows(shown.crossings) ||
                            PassagesIn(snapshot) != shown.passages ||
                            settings.gateDistance != shown.gateDistance;
        shown.known = !restOfScreenStale;
    } else {
        shown.known = false;
    }
}

Rect DisplayPainter::AreaChangedByNewValues(const ViewState& view, const Rect& clientRect) {
    if (!shown.known || view != shown.view || clientRect != shown.clientRect ||
        settings.gateDistance != shown.gateDistance) {
        return clientRect;
    }
    std::int64_t passages = -1;
    {
        const auto lock = engine.Lock();
        if (!settings.running.load()) {
            return clientRect;
        }
        latestCrossings.CopyFrom(engine, true);
        passages = PassagesShown();
    }
    return latestCrossings.SameRows(shown.crossings) && passages == shown.passages ? shown.chartArea
                                                                                   : clientRect;
}

std::int64_t DisplayPainter::PassagesShown() const {
    return gatePassages != nullptr && gatePassages->InUse() ? gatePassages->Version() : -1;
}

}  // namespace sonotime
