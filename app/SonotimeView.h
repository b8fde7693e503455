#pragma once

#include <QWidget>
#include <optional>

#include "DisplayPainter.h"
#include "ReportPages.h"
#include "ViewState.h"

class QPrinter;
class QScrollBar;

namespace sonotime {

class SonotimeSession;
class TableScroll;

// The view: paints what the session holds the way ViewState says, on the screen and on a
// printed page. It repaints the chart alone when new values arrive and everything, with the
// background erased first, when what is shown changes as a whole. The level-crossing display's
// table scrolls through every passage of the shown run (scroll bar, wheel, Page Up/Down,
// Home/End, the arrow keys); scrolled to its end, or when a run starts, it follows the newest.
class SonotimeView : public QWidget {
    Q_OBJECT

  public:
    SonotimeView(const SonotimeSession& session, QWidget* parent = nullptr);

    const ViewState& State() const { return viewState; }
    // Shows `state` from the next paint on, which erases first.
    void SetState(const ViewState& state);

    // Redraws the whole view with the background erased first.
    void RepaintErasing();
    // Shows the table from row `first` on (TableRows::FollowNewest: the newest, as they come).
    void ScrollTableTo(int first);
    // The rows the table showed on the last paint.
    const TableRows& TableRowsShown() const { return painter.TableRowsShown(); }
    QScrollBar& TableScrollBar();
    // The display on the first printed page, then the report's pages (none when `report`
    // holds nothing).
    void Print(QPrinter& printer, const ReportContent& report = {});

  Q_SIGNALS:
    // The first paint of the view; the window is on the screen.
    void firstPainted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnValuesArrived();
    // Scrolls the table to `first` and takes `event`; false without a row to go to.
    bool ScrollTableFor(QEvent* event, std::optional<int> first);

    ViewState viewState;
    TableScroll* tableScroll = nullptr;
    DisplayPainter painter;
    bool eraseBeforePaint = true;
    bool paintedOnce = false;
};

}  // namespace sonotime
