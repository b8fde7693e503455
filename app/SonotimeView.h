#pragma once

#include <QPoint>
#include <QWidget>
#include <optional>
#include <vector>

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
// table scrolls through every passage of the shown run (scroll bar, wheel); scrolled to its end,
// or when a run starts, it follows the newest.
// A click on a row of the table (the gates table with two gates) chooses its passage, a click on
// the chosen row or Escape leaves the choice; the arrow keys, Page Up/Down and Home/End move the
// choice and the table follows it. The choice is the session's; the view highlights it.
// The chart zooms (Ctrl+wheel, the wheel over the chart display, + and -) and moves (dragging
// it, Left and Right) over the whole shown run; a new run's chart follows its values live.
class SonotimeView : public QWidget {
    Q_OBJECT

  public:
    SonotimeView(SonotimeSession& session, QWidget* parent = nullptr);

    const ViewState& State() const { return viewState; }
    // Shows `state` from the next paint on, which erases first. The chosen row stays the
    // session's choice and the rows left out those SetLeftOutRows gave.
    void SetState(const ViewState& state);
    // The table marks these rows as left out of the results (ascending, from 0).
    void SetLeftOutRows(std::vector<int> rows);

    // Redraws the whole view with the background erased first.
    void RepaintErasing();
    // Shows the table from row `first` on (TableRows::FollowNewest: the newest, as they come).
    void ScrollTableTo(int first);
    // The rows the table showed on the last paint.
    const TableRows& TableRowsShown() const { return painter.TableRowsShown(); }
    QScrollBar& TableScrollBar();
    // The chart zoomed by `factor` (below 1 in) about the instant at `x` in the view (its
    // middle without), or moved by `fraction` of its span (negative: earlier).
    void ZoomChart(double factor, std::optional<int> x = std::nullopt);
    void PanChart(double fraction);
    // What the chart showed on the last paint.
    const RunChart::Shown& ChartShown() const { return painter.ChartShown(); }
    // The display on the first printed page, then the report's pages (none when `report`
    // holds nothing).
    void Print(QPrinter& printer, const ReportContent& report = {});

  Q_SIGNALS:
    // The first paint of the view; the window is on the screen.
    void firstPainted();
    // A right click on a row of the table chose its passage: its menu is wanted at `global`.
    void passageMenuWanted(const QPoint& global);
    // The chart is to show more of the shown run than the engine's window: its kept values
    // are wanted.
    void runValuesWanted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void OnValuesArrived();
    void OnPassageChosen(int passage);
    // Moves the choice as `key` does; false for a key that does not move it.
    bool MoveChoiceFor(int key);
    // The row under `position` in the table shown, or -1.
    int TableRowAt(const QPoint& position) const;
    // Shows the chart over `span` of the run.
    void ShowChartSpan(TimeSpan span);
    // Whether `point` lies on the chart with its axes.
    bool OnChart(QPoint point) const;
    // Scrolls the table to `first` and takes `event`; false without a row to go to.
    bool ScrollTableFor(QEvent* event, std::optional<int> first);

    SonotimeSession& session;
    ViewState viewState;
    TableScroll* tableScroll = nullptr;
    DisplayPainter painter;
    bool eraseBeforePaint = true;
    bool paintedOnce = false;
    // A drag of the chart: where it was last, or nothing.
    std::optional<QPoint> dragFrom;
};

}  // namespace sonotime
