#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "AcquisitionSettings.h"
#include "MeasurementEngine.h"
#include "Readout.h"
#include "ShownRun.h"

namespace sonotime {

// View > Presentation: one readout of the shown run filling the screen, large enough to be read
// from the back of a room, drawn through the one drawing code: the newest time difference or
// period, the newest speed, the numerical display's value, or one of the results of the run's
// experiment with its uncertainty. The number keys, the arrow keys and the context menu choose
// the readout; Esc (or F11 again) returns to the window. It repaints as the view does.
class PresentationWindow : public QWidget {
    Q_OBJECT

  public:
    // `gateB` is the engine of gate B, read when the run has two gates.
    PresentationWindow(const MeasurementEngine& engine, const MeasurementEngine& gateB,
                       const AcquisitionSettings& settings, std::function<ShownRun()> shownRun,
                       QWidget* parent = nullptr);

    const ReadoutChoice& Choice() const { return choice; }
    void SetChoice(const ReadoutChoice& chosen);
    // The readout as it would be drawn now (gate A's of two).
    Readout CurrentReadout() const;
    // The readouts drawn now: one, or with two gates the newest time difference, the newest
    // speed and the numerical display's value of each gate (a result is one of the pairs').
    std::vector<Readout> CurrentReadouts() const;
    // What can be chosen now: the shown run's results come after the three others.
    std::vector<ReadoutChoice> Choices() const;

    // Fills the screen that `near` is on.
    void ShowOn(QWidget* near);

  Q_SIGNALS:
    // The presentation was left (Esc, F11 or closed).
    void left();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The engine's tables and the shown run's results, read now.
    struct Reading {
        CrossingSnapshot tables;
        double meterValue = 0.0;
        std::optional<ExperimentResults> results;
        // Gate B's, with two gates.
        bool twoGates = false;
        CrossingSnapshot tablesB;
        double meterValueB = 0.0;
    };
    Reading Read() const;
    // The name of a choice in the menu, e.g. "Newest time difference or period".
    QString ChoiceName(const ReadoutChoice& option, const Reading& reading) const;
    void Step(int by);

    const MeasurementEngine& engine;
    const MeasurementEngine& gateB;
    const AcquisitionSettings& settings;
    std::function<ShownRun()> shownRun;
    ReadoutChoice choice;
};

}  // namespace sonotime
