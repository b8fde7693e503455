#pragma once

#include <QDockWidget>

class QListWidget;

namespace sonotime {

class RunList;

// "Runs": the list beside the display, a line for every run of the document. Choosing a line
// shows that run; Delete deletes it. While a run is measured the list only shows.
class RunListPanel : public QDockWidget {
    Q_OBJECT

  public:
    explicit RunListPanel(QWidget* parent = nullptr);

    // Lists `runs` with `shown` (a run's number, or 0) chosen; `measuring` locks the choice.
    void Refresh(const RunList& runs, int shown, bool measuring);
    QListWidget& List() { return *list; }

  Q_SIGNALS:
    void runChosen(int number);
    void deleteRequested(int number);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget* list = nullptr;
    bool refreshing = false;
};

}  // namespace sonotime
