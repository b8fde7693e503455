#include "SonotimeView.h"

#include <QPaintEvent>
#include <QPainter>

#include "DisplayOutput.h"
#include "PrintedReport.h"
#include "SonotimeSession.h"

namespace sonotime {
namespace {

// The view's background, which an erasing repaint shows where the display draws nothing.
constexpr QRgb BackgroundColour = 0xFFFFFFFF;

}  // namespace

SonotimeView::SonotimeView(const SonotimeSession& session, QWidget* parent)
    : QWidget(parent), painter(session.GateA(), session.Settings()) {
    painter.SetSecondGate(&session.GateB(), &session.Passages());
    // The paint fills what it draws; only an erasing repaint clears the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    connect(&session, &SonotimeSession::valuesArrived, this, &SonotimeView::OnValuesArrived);
    connect(&session, &SonotimeSession::shownDataChanged, this, &SonotimeView::RepaintErasing);
}

void SonotimeView::SetState(const ViewState& state) {
    viewState = state;
    RepaintErasing();
}

void SonotimeView::RepaintErasing() {
    eraseBeforePaint = true;
    update();
}

void SonotimeView::Print(QPrinter& printer, const ReportContent& report) {
    if (report.heading.empty()) {
        PrintDisplay(printer, painter, viewState);
        return;
    }
    PrintedReport pages(painter, viewState, report);
    PrintReport(printer, pages);
}

void SonotimeView::paintEvent(QPaintEvent* event) {
    if (eraseBeforePaint) {
        QPainter background(this);
        background.fillRect(event->rect(), QColor::fromRgb(BackgroundColour));
        eraseBeforePaint = false;
    }
    PaintDisplayOnWidget(*this, event->rect(), painter, viewState);
    if (painter.RestOfScreenIsStale()) {
        // Crossings came in between the request and this paint of the chart alone.
        update();
    }
    if (!paintedOnce) {
        paintedOnce = true;
        Q_EMIT firstPainted();
    }
}

void SonotimeView::resizeEvent(QResizeEvent* event) {
    // Areas the view has not covered before hold nothing to keep.
    eraseBeforePaint = true;
    QWidget::resizeEvent(event);
}

void SonotimeView::OnValuesArrived() {
    // Between two crossings only the chart changes; the table and the plots stay as shown.
    const Rect area = painter.AreaChangedByNewValues(viewState, Rect{0, 0, width(), height()});
    update(QRect(area.left, area.top, area.Width(), area.Height()));
}

}  // namespace sonotime
