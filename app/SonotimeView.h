#pragma once

#include "ReportPages.h"

#include <QWidget>

#include "DisplayPainter.h"
#include "ViewState.h"

class QPrinter;

namespace sonotime {

class SonotimeSession;

// The view: paints what the session holds the way ViewState says, on the screen and on a
// printed page. It repaints the chart alone when new values arrive and everything, with the
// background erased first, when what is shown changes as a whole.
class SonotimeView : public QWidget {
    Q_OBJECT

  public:
    SonotimeView(const SonotimeSession& session, QWidget* parent = nullptr);

    const ViewState& State() const { return viewState; }
    // Shows `state` from the next paint on, which erases first.
    void SetState(const ViewState& state);

    // Redraws the whole view with the background erased first.
    void RepaintErasing();
    // The display on the first printed page, then the report's pages (none when `report`
    // holds nothing).
    void Print(QPrinter& printer, const ReportContent& report = {});

  Q_SIGNALS:
    // The first paint of the view; the window is on the screen.
    void firstPainted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnValuesArrived();

    ViewState viewState;
    DisplayPainter painter;
    bool eraseBeforePaint = true;
    bool paintedOnce = false;
};

}  // namespace sonotime
