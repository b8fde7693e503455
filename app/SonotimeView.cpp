/*
 * Turns mouse, wheel and key input into changes of the view state or into passage choices, and
 * paints the result. Input is read against the layout of the last paint, which the painter keeps,
 * so nothing zooms, pans or drags before a chart has been drawn. A choice goes to the session
 * first and comes back as a signal, and only then is the row highlighted. Session passages count
 * from 1 with 0 for none, view rows from 0 with -1 for none. Changes are only marked and
 * requested; the paint event draws them and then brings the scroll bar in line.
 */
#include "SonotimeView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ChartZoom.h"
#include "DisplayOutput.h"
#include "PrintedReport.h"
#include "SonotimeSession.h"
#include "TableScroll.h"

namespace sonotime {
namespace {

// The view's background, which an erasing repaint shows where the display draws nothing.
constexpr QRgb BackgroundColour = 0xFFFFFFFF;

}  // namespace

SonotimeView::SonotimeView(SonotimeSession& session, QWidget* parent)
    : QWidget(parent), session(session), painter(session.GateA(), session.Capture()) {
    painter.SetSecondGate(&session.GateB(), &session.Passages());
    // The paint fills what it draws; only an erasing repaint clears the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // New values repaint just the area they change, while a change of the whole picture erases and
    // redraws everything.
    connect(&session, &SonotimeSession::valuesArrived, this, &SonotimeView::OnValuesArrived);
    connect(&session, &SonotimeSession::shownDataChanged, this, &SonotimeView::RepaintErasing);
    // A new run's table follows its passages from the first on.
    connect(&session, &SonotimeSession::runStarted, this, [this] {
        ScrollTableTo(TableRows::FollowNewest);
        // ... and its chart its values as they come.
        if (viewState.chartSpan != ChartSpan::FollowLive) {
            // Going through SetState on a copy keeps the chosen and left-out rows and requests the
            // repaint in one place.
            ViewState following = viewState;
            following.chartSpan = ChartSpan::FollowLive;
            SetState(following);
        }
    });
    connect(&session, &SonotimeSession::passageChosen, this, &SonotimeView::OnPassageChosen);
    setFocusPolicy(Qt::StrongFocus);
    tableScroll = new TableScroll(this);
    connect(tableScroll, &TableScroll::scrolledTo, this, &SonotimeView::ScrollTableTo);
}

QScrollBar& SonotimeView::TableScrollBar() {
    return *tableScroll;
}

// The early return spares an erasing repaint when the bar or the wheel asks for the row already
// set, for instance while the table keeps following the newest.
void SonotimeView::ScrollTableTo(int first) {
    if (viewState.tableFirstRow == first) {
        return;
    }
    viewState.tableFirstRow = first;
    RepaintErasing();
}

// The instant under the pointer is found by its share of the plot's width. With the plot from x
// 50, 400 wide, and a span from 10 to 18, x 150 gives a share of 0.25 and the instant 12; without
// `x` it is the middle, 14. The clamp takes a pointer over the axes as the nearest end of the
// span.
void SonotimeView::ZoomChart(double factor, std::optional<int> x) {
    const RunChart::Shown& shown = painter.ChartShown();
    if (!shown.drawn || viewState.displayMode == DisplayMode::Meter) {
        return;
    }
    double at = (shown.span.start + shown.span.end) / 2;
    if (x && shown.area.Width() > 0) {
        const double share = static_cast<double>(*x - shown.area.left) / shown.area.Width();
        at = shown.span.start + std::clamp(share, 0.0, 1.0) * shown.span.Length();
    }
    ShowChartSpan(ChartZoom::Zoomed(shown.span, shown.whole, factor, at, shown.period));
}

// The fraction is scaled by the span shown, so a step looks equally wide at any zoom: 0.25 of a
// span from 10 to 18 asks for a shift of 2.
void SonotimeView::PanChart(double fraction) {
    const RunChart::Shown& shown = painter.ChartShown();
    if (!shown.drawn || viewState.displayMode == DisplayMode::Meter) {
        return;
    }
    ShowChartSpan(ChartZoom::Panned(shown.span, shown.whole, fraction * shown.span.Length()));
}

// Zooming and panning both end here and switch the chart to a fixed range, so it stops following
// live values. A span equal to the present one changes nothing and causes no repaint.
void SonotimeView::ShowChartSpan(TimeSpan span) {
    ViewState zoomed = viewState;
    zoomed.chartSpan = ChartSpan::Range;
    zoomed.chartStart = span.start;
    zoomed.chartEnd = span.end;
    if (zoomed != viewState) {
        SetState(zoomed);
    }
}

// The right and bottom edges are exclusive, so a point on them is already outside the chart.
bool SonotimeView::OnChart(QPoint point) const {
    const RunChart::Shown& shown = painter.ChartShown();
    return shown.drawn && viewState.displayMode != DisplayMode::Meter &&
           point.x() >= shown.outer.left && point.x() < shown.outer.right &&
           point.y() >= shown.outer.top && point.y() < shown.outer.bottom;
}

void SonotimeView::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    const int notches = event->angleDelta().y() / 120;
    // In the level-crossing display the wheel scrolls the table; Ctrl+wheel zooms the chart.
    const bool zoom = event->modifiers().testFlag(Qt::ControlModifier) ||
                      (viewState.displayMode == DisplayMode::Chart && OnChart(at));
    // Each notch multiplies the factor once more: two notches away from the user give 1 /
    // StepFactor squared, the same as pressing plus twice.
    if (notches != 0 && zoom) {
        // Away from the user zooms in, as in a map.
        ZoomChart(std::pow(ChartZoom::StepFactor, -notches), at.x());
        event->accept();
        return;
    }
    const bool table = viewState.displayMode == DisplayMode::LevelCrossing;
    // Outside the level-crossing display no row is passed, so the event goes on to QWidget.
    if (!ScrollTableFor(event, table ? std::optional(TableScroll::FirstRowForWheel(
                                           event->angleDelta().y(), painter.TableRowsShown()))
                                     : std::nullopt)) {
        QWidget::wheelEvent(event);
    }
}

// The table's keys are tried first in the level-crossing display. What they refuse, such as Left,
// Right, plus and minus, still reaches the chart's keys below.
void SonotimeView::keyPressEvent(QKeyEvent* event) {
    if (viewState.displayMode == DisplayMode::LevelCrossing && MoveChoiceFor(event->key())) {
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomChart(1 / ChartZoom::StepFactor);
            event->accept();
            return;
        case Qt::Key_Minus:
            ZoomChart(ChartZoom::StepFactor);
            event->accept();
            return;
        case Qt::Key_Left:
            PanChart(-ChartZoom::PanFraction);
            event->accept();
            return;
        case Qt::Key_Right:
            PanChart(ChartZoom::PanFraction);
            event->accept();
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

// Escape with nothing chosen returns false, so the key is not swallowed and QWidget can handle it.
bool SonotimeView::MoveChoiceFor(int key) {
    if (key == Qt::Key_Escape) {
        if (session.ChosenPassage() == 0) {
            return false;
        }
        session.ChoosePassage(0);
        return true;
    }
    const TableRows& shown = painter.TableRowsShown();
    const std::optional<int> row = TableScroll::ChosenRowForKey(key, viewState.chosenRow, shown);
    if (!row) {
        return false;
    }
    // Rows count from 0 and passages from 1, so row 4 is passage 5.
    session.ChoosePassage(*row + 1);
    // The table follows the choice; the newest row chosen, it follows the newest again.
    if (*row == shown.total - 1) {
        ScrollTableTo(TableRows::FollowNewest);
    } else if (const int first = shown.FirstShowing(*row); first != shown.first) {
        ScrollTableTo(first);
    }
    return true;
}

int SonotimeView::TableRowAt(const QPoint& position) const {
    if (viewState.displayMode != DisplayMode::LevelCrossing) {
        return -1;
    }
    return painter.TableRowsShown().RowAt(position.x(), position.y());
}

// The table is tested before the chart, so a left click on a row never starts a drag. With no
// choice chosenRow is -1, which cannot equal a clicked row.
void SonotimeView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = TableRowAt(at);
    if (event->button() == Qt::LeftButton && row >= 0) {
        // A click on the chosen row leaves the choice.
        session.ChoosePassage(row == viewState.chosenRow ? 0 : row + 1);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && OnChart(at)) {
        dragFrom = at;
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SonotimeView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = TableRowAt(event->pos());
    if (row < 0) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Unlike a left click, this keeps a row that is already chosen. The choice is made before the
    // menu is asked for, so the menu's handler acts on the clicked passage.
    session.ChoosePassage(row + 1);
    Q_EMIT passageMenuWanted(event->globalPos());
    event->accept();
}

void SonotimeView::OnPassageChosen(int passage) {
    // Passage 0 becomes row -1, no highlight.
    viewState.chosenRow = passage - 1;
    // The chart shows the chosen passage from the run's kept values.
    if (passage > 0) {
        Q_EMIT runValuesWanted();
    }
    RepaintErasing();
}

void SonotimeView::SetLeftOutRows(std::vector<int> rows) {
    if (rows == viewState.leftOutRows) {
        return;
    }
    viewState.leftOutRows = std::move(rows);
    RepaintErasing();
}

bool SonotimeView::ScrollTableFor(QEvent* event, std::optional<int> first) {
    if (!first) {
        return false;
    }
    ScrollTableTo(*first);
    event->accept();
    return true;
}


// A drag is panned step by step: on a plot 400 wide, 20 pixels to the right pan by -0.05 of the
// span.
void SonotimeView::mouseMoveEvent(QMouseEvent* event) {
    const RunChart::Shown& shown = painter.ChartShown();
    if (!dragFrom || !shown.drawn || shown.area.Width() <= 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const int moved = at.x() - dragFrom->x();
    if (moved != 0) {
        // The signal follows the pointer: dragging to the right shows earlier values.
        PanChart(-static_cast<double>(moved) / shown.area.Width());
        // The next step is measured from here; keeping the first point would count the same pixels
        // again.
        dragFrom = at;
    }
    event->accept();
}

void SonotimeView::mouseReleaseEvent(QMouseEvent* event) {
    if (dragFrom && event->button() == Qt::LeftButton) {
        dragFrom.reset();
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SonotimeView::SetState(const ViewState& state) {
    // The marks follow the session's choice and the results' passages, not the caller.
    const int chosenRow = viewState.chosenRow;
    // Taken out before the assignment below overwrites them.
    std::vector<int> leftOutRows = std::move(viewState.leftOutRows);
    viewState = state;
    viewState.chosenRow = chosenRow;
    viewState.leftOutRows = std::move(leftOutRows);
    // A fixed range or a chosen passage may lie outside the engine's window. The signal comes
    // after the new state is in place, so a listener reading State() sees it.
    if (state.chartSpan != ChartSpan::FollowLive || viewState.chosenRow >= 0) {
        Q_EMIT runValuesWanted();
    }
    RepaintErasing();
}

// The flag lasts until the next paint event; several requests before it merge into one paint.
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
    // Qt does not clear an opaque widget, so the fill is done here. The block ends its painter
    // before the display is painted, since a widget takes one active painter at a time.
    if (eraseBeforePaint) {
        QPainter background(this);
        background.fillRect(event->rect(), QColor::fromRgb(BackgroundColour));
        eraseBeforePaint = false;
    }
    painter.SetRunValues(session.Analysis().ValuesShown(GatePassages::A),
                         session.Analysis().ValuesShown(GatePassages::B));
    PaintDisplayOnWidget(*this, event->rect(), painter, viewState,
                         tableScroll->DisplayPartOf(rect()));
    // The row layout is known only after painting. If the bar appears or goes, the display's width
    // changes and a second, erasing paint follows.
    if (tableScroll->Sync(painter.TableRowsShown(),
                          viewState.displayMode == DisplayMode::LevelCrossing)) {
        RepaintErasing();
    }
    if (painter.RestOfScreenIsStale()) {
        // Crossings came in between the request and this paint of the chart alone.
        update();
    }
    if (!paintedOnce) {
        // Set before the signal, so that a paint caused by a listener does not send it again.
        paintedOnce = true;
        Q_EMIT firstPainted();
    }
}

// Setting the flag is enough here, as Qt sends a paint event after a resize.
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
    // The erase flag is left alone, so the rest of the view keeps its pixels.
    update(QRect(area.left, area.top, area.Width(), area.Height()));
}

}  // namespace sonotime
