#pragma once

#include <memory>

#include "DisplayPainter.h"
#include "ReportPages.h"

namespace sonotime {

// The printed report page by page: the display as it is printed alone on the first page, then the
// report's header and tables on as many pages as they need. The same on a printer, in the print
// preview and in a PDF file.
class PrintedReport {
  public:
    PrintedReport(DisplayPainter& painter, const ViewState& view, ReportContent content)
        : painter(painter), view(view), content(std::move(content)) {}

    // Draws page `page` (0: the display) on a page with the drawing rectangle `area`; returns
    // whether another page follows.
    bool DrawPage(DrawingSurface& surface, const Rect& area, int page);
    // Whether the first page showed the display (an empty history shows none).
    bool DisplayDrawn() const { return displayDrawn; }

  private:
    DisplayPainter& painter;
    ViewState view;
    ReportContent content;
    std::unique_ptr<ReportPages> pages;
    bool displayDrawn = false;
};

}  // namespace sonotime
