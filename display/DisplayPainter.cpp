#include "DisplayPainter.h"

#include "DrawChart.h"
#include "DrawCrossingTable.h"
#include "DrawMeter.h"
#include "PrintBox.h"

namespace sonotime {

DisplayPainter::DisplayPainter(const MeasurementEngine& engine, const AcquisitionSettings& settings)
    : engine(engine), settings(settings) {}

bool DisplayPainter::DrawDisplay(PaintTarget& target, const ViewState& view, const Rect& clientRect,
                                 Rect& printRect) {
    if (!snapshot.Take(engine, settings, view)) {
        return false;
    }
    DisplayStyle style{EdgeForm::Sunken, target.IsPrinting(), settings.running.load()};
    // The layout always comes from the whole client rectangle, also when only a part of the
    // window is repainted; on paper from the print box.
    Rect rect = clientRect;
    if (style.printing) {
        printRect = PrintBox(printRect);
        rect = printRect;
        style.edge = EdgeForm::Flat;
    }

    DrawingSurface& surface = target.BeginPaint();
    if (view.displayMode == DisplayMode::LevelCrossing) {
        rect = DrawCrossingTable(surface, rect, style.edge, view, snapshot.crossings);
    }
    if (view.displayMode == DisplayMode::Meter) {
        DrawMeter(surface, rect, style.edge, snapshot.recentMean);
    } else {
        DrawChart(surface, rect, style, view, snapshot, plotPoints);
    }
    target.EndPaint();
    return true;
}

}  // namespace sonotime
