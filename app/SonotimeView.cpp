#include "SonotimeView.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "DisplayOutput.h"
#include "PrintedReport.h"
#include "SonotimeSession.h"
#include "TableScroll.h"

namespace sonotime {
namespace {

// The view's background, which an erasing repaint shows where the display draws nothing.
constexpr QRgb BackgroundColour = 0xFFFFFFFF;

}  // namespace

SonotimeView::SonotimeView(const SonotimeSession& session, QWidget* parent)
    : QWidget(parent), painter(session.GateA(), session.Capture()) {
    painter.SetSecondGate(&session.GateB(), &session.Passages());
    // The paint fills what it draws; only an erasing repaint clears the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    connect(&session, &SonotimeSession::valuesArrived, this, &SonotimeView::OnValuesArrived);
    connect(&session, &SonotimeSession::shownDataChanged, this, &SonotimeView::RepaintErasing);
    // A new run's table follows its passages from the first on.
    connect(&session, &SonotimeSession::runStarted, this,
            [this] { ScrollTableTo(TableRows::FollowNewest); });
    setFocusPolicy(Qt::StrongFocus);
    tableScroll = new TableScroll(this);
    connect(tableScroll, &TableScroll::scrolledTo, this, &SonotimeView::ScrollTableTo);
}

QScrollBar& SonotimeView::TableScrollBar() {
    return *tableScroll;
}

void SonotimeView::ScrollTableTo(int first) {
    if (viewState.tableFirstRow == first) {
        return;
    }
    viewState.tableFirstRow = first;
    RepaintErasing();
}

void SonotimeView::wheelEvent(QWheelEvent* event) {
    const bool table = viewState.displayMode == DisplayMode::LevelCrossing;
    if (!ScrollTableFor(event, table ? std::optional(TableScroll::FirstRowForWheel(
                                           event->angleDelta().y(), painter.TableRowsShown()))
                                     : std::nullopt)) {
        QWidget::wheelEvent(event);
    }
}

void SonotimeView::keyPressEvent(QKeyEvent* event) {
    const bool table = viewState.displayMode == DisplayMode::LevelCrossing;
    if (!ScrollTableFor(event,
                        table ? TableScroll::FirstRowForKey(event->key(), painter.TableRowsShown())
                              : std::nullopt)) {
        QWidget::keyPressEvent(event);
    }
}

bool SonotimeView::ScrollTableFor(QEvent* event, std::optional<int> first) {
    if (!first) {
        return false;
    }
    ScrollTableTo(*first);
    event->accept();
    return true;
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
    PaintDisplayOnWidget(*this, event->rect(), painter, viewState,
                         tableScroll->DisplayPartOf(rect()));
    if (tableScroll->Sync(painter.TableRowsShown(),
                          viewState.displayMode == DisplayMode::LevelCrossing)) {
        RepaintErasing();
    }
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
    tableScroll->FollowParent();
    QWidget::resizeEvent(event);
}

void SonotimeView::OnValuesArrived() {
    // Between two crossings only the chart changes; the table and the plots stay as shown.
    const QRect display = tableScroll->DisplayPartOf(rect());
    const Rect area =
        painter.AreaChangedByNewValues(viewState, Rect{0, 0, display.width(), display.height()});
    update(QRect(area.left, area.top, area.Width(), area.Height()));
}

}  // namespace sonotime
