#include "SonotimeView.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "DisplayOutput.h"
#include "PrintedReport.h"
#include "SonotimeSession.h"

namespace sonotime {
namespace {

// The view's background, which an erasing repaint shows where the display draws nothing.
constexpr QRgb BackgroundColour = 0xFFFFFFFF;
// Rows a notch of the mouse wheel moves the table.
constexpr int RowsPerWheelNotch = 3;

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
    tableScroll = new QScrollBar(Qt::Vertical, this);
    tableScroll->setObjectName(QStringLiteral("tableScroll"));
    tableScroll->setToolTip(
        QStringLiteral("Scroll through every passage; at the end the table "
                       "follows the newest"));
    tableScroll->hide();
    connect(tableScroll, &QScrollBar::valueChanged, this, [this](int value) {
        ScrollTableTo(value >= tableScroll->maximum() ? TableRows::FollowNewest : value);
    });
}

QRect SonotimeView::DisplayArea() const {
    QRect area = rect();
    if (!tableScroll->isHidden()) {
        area.setRight(area.right() - tableScroll->width());
    }
    return area;
}

void SonotimeView::SyncTableScrollBar() {
    const TableRows& rows = painter.TableRowsShown();
    const bool needed =
        viewState.displayMode == DisplayMode::LevelCrossing && rows.total > rows.fitting;
    {
        const QSignalBlocker quiet(tableScroll);
        tableScroll->setRange(0, std::max(rows.total - rows.fitting, 0));
        tableScroll->setPageStep(std::max(rows.fitting, 1));
        tableScroll->setValue(rows.first);
    }
    if (needed == tableScroll->isHidden()) {
        const int width = tableScroll->sizeHint().width();
        tableScroll->setGeometry(this->width() - width, 0, width, height());
        tableScroll->setVisible(needed);
        // The display takes another width.
        RepaintErasing();
    }
}

void SonotimeView::ScrollTableTo(int first) {
    if (viewState.tableFirstRow == first) {
        return;
    }
    viewState.tableFirstRow = first;
    RepaintErasing();
}

void SonotimeView::ScrollTableBy(int rows) {
    const TableRows& shown = painter.TableRowsShown();
    const int target = shown.first + rows;
    ScrollTableTo(target >= shown.total - shown.fitting ? TableRows::FollowNewest
                                                        : std::max(target, 0));
}

void SonotimeView::wheelEvent(QWheelEvent* event) {
    if (viewState.displayMode != DisplayMode::LevelCrossing) {
        QWidget::wheelEvent(event);
        return;
    }
    const int notches = event->angleDelta().y() / 120;
    ScrollTableBy(-notches * RowsPerWheelNotch);
    event->accept();
}

void SonotimeView::keyPressEvent(QKeyEvent* event) {
    if (viewState.displayMode != DisplayMode::LevelCrossing) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int page = std::max(painter.TableRowsShown().fitting - 1, 1);
    switch (event->key()) {
        case Qt::Key_PageUp:
            ScrollTableBy(-page);
            break;
        case Qt::Key_PageDown:
            ScrollTableBy(page);
            break;
        case Qt::Key_Up:
            ScrollTableBy(-1);
            break;
        case Qt::Key_Down:
            ScrollTableBy(1);
            break;
        case Qt::Key_Home:
            ScrollTableTo(0);
            break;
        case Qt::Key_End:
            ScrollTableTo(TableRows::FollowNewest);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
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
    PaintDisplayOnWidget(*this, event->rect(), painter, viewState, DisplayArea());
    SyncTableScrollBar();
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
    if (!tableScroll->isHidden()) {
        const int width = tableScroll->width();
        tableScroll->setGeometry(this->width() - width, 0, width, height());
    }
    QWidget::resizeEvent(event);
}

void SonotimeView::OnValuesArrived() {
    // Between two crossings only the chart changes; the table and the plots stay as shown.
    const QRect display = DisplayArea();
    const Rect area =
        painter.AreaChangedByNewValues(viewState, Rect{0, 0, display.width(), display.height()});
    update(QRect(area.left, area.top, area.Width(), area.Height()));
}

}  // namespace sonotime
