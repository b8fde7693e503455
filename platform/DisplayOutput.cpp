#include "DisplayOutput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include "ClipboardText.h"
#include "DelimitedTable.h"
#include "DrawFirstSight.h"
#include "PrintedReport.h"
#include "QtDrawingSurface.h"
#include "ResultsText.h"
#include "RunsResultsTable.h"
#include "TableText.h"

namespace sonotime {

void PaintDisplayOnWidget(QWidget& widget, const QRect& area, DisplayPainter& painter,
                          const ViewState& view, const QRect& displayArea) {
    const QRect client = displayArea.isEmpty() ? widget.rect() : displayArea & widget.rect();
    if ((area & client).isEmpty()) {
        return;
    }
    // Qt's backing store is the off-screen picture: the painter draws into the window's image,
    // limited to the region being repainted, and the screen receives it in one copy when the
    // paint event ends, so the view never flickers. The layout comes from the whole client
    // rectangle; the painter's clip tells the drawing which area is being repainted.
    QPainter screen(&widget);
    screen.setClipRect(area & client);
    QtDrawingSurface surface(screen);
    const Rect clientRect{0, 0, client.width(), client.height()};
    Rect unusedPrintRect;
    if (!painter.DrawDisplay(surface, view, clientRect, unusedPrintRect) &&
        !painter.MeasurementRunning()) {
        // Nothing measured yet: the view tells a new user how to begin.
        DrawFirstSight(surface, clientRect);
    }
}

void PrintDisplay(QPrinter& printer, DisplayPainter& painter, const ViewState& view) {
    QPainter page;
    if (!page.begin(&printer)) {
        return;
    }
    QtDrawingSurface surface(page, true);
    // The page's drawing rectangle, origin at the top left of its printable area.
    Rect printRect{0, 0, printer.width(), printer.height()};
    painter.DrawDisplay(surface, view, printRect, printRect);
    page.end();
}

void PrintReport(QPrinter& printer, PrintedReport& report) {
    QPainter page;
    if (!page.begin(&printer)) {
        return;
    }
    const Rect area{0, 0, printer.width(), printer.height()};
    for (int number = 0;; ++number) {
        QtDrawingSurface surface(page, true);
        if (!report.DrawPage(surface, area, number)) {
            break;
        }
        printer.newPage();
    }
    page.end();
}

namespace {

std::string PutOnClipboard(std::string text) {
    // The tables' texts are UTF-8: a quantity a user named "θ [°]" stays as typed.
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return text;
}

}  // namespace

std::string CopyTableToClipboard(const MeasurementEngine& engine, ExportLayout layout) {
    return PutOnClipboard(
        BuildClipboardText(engine, layout, DecimalSeparatorOf(QLocale::system())));
}

std::string CopyGatesTableToClipboard(const GatePairing& pairing) {
    return PutOnClipboard(BuildGatesTableText(pairing, TableFormat::Clipboard,
                                              DecimalSeparatorOf(QLocale::system())));
}

std::string CopyRunsResultsToClipboard(std::span<const Run> runs, const VariedQuantity& quantity,
                                       const RunsFit& fit) {
    DelimitedTable table(TableFormat::Clipboard, DecimalSeparatorOf(QLocale::system()));
    WriteRunsResultsTable(runs, quantity, fit, table);
    return PutOnClipboard(table.Take());
}

std::string CopyResultsToClipboard(const ExperimentResults& results) {
    return PutOnClipboard(BuildExperimentResultsTable(results, TableFormat::Clipboard,
                                                      DecimalSeparatorOf(QLocale::system())));
}

}  // namespace sonotime
