#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "ClockCalibrationCapture.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace sonotime {

class PortAudioDevice;

// Measuremet > "Calibrate clock…": measures the sound card's true rate at `rate` against the
// system clock for the minutes chosen, shows the rate error in ppm with its uncertainty as it
// converges, and keeps the result for the input device and rate (ClockCalibrationStore), so
// that later runs on it are corrected. Cancel ends the capture and keeps nothing; neither does
// a capture whose figures do not stand (the reason is shown).
class ClockCalibrationDialog : public QDialog {
    Q_OBJECT

  public:
    // A capture shorter than `shortestSeconds` (a minute) keeps nothing; tests ask for less.
    explicit ClockCalibrationDialog(int rate, QWidget* parent = nullptr,
                                    double shortestSeconds = ClockCalibrationCapture::MinSeconds);
    ~ClockCalibrationDialog() override;

    // What the figure line says now ("+12.34 ± 0.56 ppm", a note, or the reason).
    QString FigureText() const;
    // Starts the capture for `seconds` (0: the minutes chosen), as the Start button does; false
    // (with the reason shown) when the input cannot be opened.
    bool StartCalibration(double seconds = 0.0);
    // The input's name, as the calibration is kept under it.
    const QString& DeviceName() const { return deviceName; }

  private:
    void Update();
    void Finish();
    void reject() override;

    int rate;
    double shortestSeconds;
    std::unique_ptr<PortAudioDevice> device;
    ClockCalibrationCapture capture;
    double seconds = 0.0;
    bool capturing = false;
    QString deviceName;
    QTimer ticker;
    QSpinBox* minutes = nullptr;
    QLabel* figure = nullptr;
    QLabel* outcome = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace sonotime
