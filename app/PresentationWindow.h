#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "AcquisitionSettings.h"
#include "MeasurementEngine.h"
#include "Readout.h"

namespace sonotime {

// View > Presentation: one readout of the shown run filling the screen, large enough to be read
// from the back of a room, drawn through the one drawing code. The number keys 1 to 5, the
// arrow keys and the context menu choose the readout; Esc (or F11 again) returns to the window.
// It repaints whenever the window's view does.
class PresentationWindow : public QWidget {
    Q_OBJECT

  public:
    // `runLabel` names the shown run.
    PresentationWindow(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                       std::function<QString()> runLabel, QWidget* parent = nullptr);

    ReadoutKind Kind() const { return kind; }
    void SetKind(ReadoutKind chosen);
    // The readout as it would be drawn now.
    Readout CurrentReadout() const;
    // The name of a readout in the choices, e.g. "Newest time difference or period".
    static QString KindName(ReadoutKind kind);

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
    const MeasurementEngine& engine;
    const AcquisitionSettings& settings;
    std::function<QString()> runLabel;
    ReadoutKind kind = ReadoutKind::NewestInterval;
};

}  // namespace sonotime
