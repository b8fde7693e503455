#include "PrintedReport.h"

namespace sonotime {

bool PrintedReport::DrawPage(DrawingSurface& surface, const Rect& area, int page) {
    if (page == 0) {
        Rect printRect = area;
        displayDrawn = painter.DrawDisplay(surface, view, area, printRect);
        // The pages after the display are laid out in the printer's measures.
        pages = std::make_unique<ReportPages>(surface, area, content);
        return pages->Count() > 0;
    }
    if (pages == nullptr) {
        pages = std::make_unique<ReportPages>(surface, area, content);
    }
    pages->Draw(surface, page - 1);
    return page < pages->Count();
}

}  // namespace sonotime
