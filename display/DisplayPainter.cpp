#include "DisplayPainter.h"

namespace sonotime {

DisplayPainter::DisplayPainter(const MeasurementEngine& engine,
                               const AcquisitionSettings& settings)
    : engine(engine), settings(settings) {}

bool DisplayPainter::DrawDisplay(PaintTarget& target, const ViewState& view,
                                 const Rect& clientRect, Rect& printRect) {
    (void)view;
    (void)clientRect;
    (void)printRect;
    {
        auto lock = engine.Lock();
        if (engine.fillCount == 0) {
            return false;
        }
    }
    target.BeginPaint();
    target.EndPaint();
    return true;
}

}  // namespace sonotime
