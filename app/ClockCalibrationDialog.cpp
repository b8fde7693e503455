/*
 * Runs the measurement of the input's true sample rate in a dialog and keeps the result.
 * StartCalibration opens the capture and starts a one-second ticker; each tick runs Update, which
 * shows the fit so far and hands over to Finish once the time is up or the capture has stopped.
 * Only Finish writes to ClockCalibrationStore, so leaving through reject or destruction during a
 * capture stores nothing. `seconds` must be set before the ticker runs, because Update divides by
 * it.
 */
#include "ClockCalibrationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "ClockCalibrationStore.h"
#include "PortAudioDevice.h"
#include "SampleClockFit.h"
#include "SystemClockStatus.h"

namespace sonotime {
namespace {

// The sign is printed for positive errors too: 12.34, 0.56 and 48000.592 give "+12.34 ± 0.56 ppm
// (48000.592 Hz)".
QString Figures(const ClockCalibration& calibration) {
    return QString::asprintf("%+.2f ± %.2f ppm (%.3f Hz)", calibration.ppm,
                             calibration.uncertaintyPpm, calibration.measuredRate);
}

}  // namespace

ClockCalibrationDialog::ClockCalibrationDialog(int nominalRate, QWidget* parent,
                                               double shortestSeconds)
    : QDialog(parent),
      rate(nominalRate),
      shortestSeconds(shortestSeconds),
      device(std::make_unique<PortAudioDevice>()) {
    setWindowTitle(QStringLiteral("Calibrate clock"));
    // Read once, so that the name shown, the name looked up below and the name Finish saves under
    // are the same.
    deviceName = QString::fromStdString(device->InputName());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Sonotime measures the true sample rate of the sound card's input against "
                       "the system clock. Nothing need be connected; no sound is played. The "
                       "longer it measures, the closer: 10 minutes are recommended."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Input:"),
                 new QLabel(QStringLiteral("%1 at %2 Hz").arg(deviceName).arg(rate)));
    form->addRow(QStringLiteral("Reference:"),
                 new QLabel(QString::fromStdString(SystemClockStatus::Read().Text())));
    minutes = new QSpinBox;
    // The capture's limits are in seconds and the box counts whole minutes, hence the division.
    minutes->setRange(static_cast<int>(ClockCalibrationCapture::MinSeconds / 60), 60);
    minutes->setValue(static_cast<int>(ClockCalibrationCapture::RecommendedSeconds / 60));
    minutes->setSuffix(QStringLiteral(" min"));
    form->addRow(QStringLiteral("Duration:"), minutes);
    figure = new QLabel(QStringLiteral("not measured yet"));
    QFont big = figure->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    figure->setFont(big);
    form->addRow(QStringLiteral("Rate error:"), figure);
    layout->addLayout(form);
    progress = new QProgressBar;
    // A thousand steps keep the bar moving on long captures: over 600 s a second is worth more
    // than one step, where a percent would take six seconds.
    progress->setRange(0, 1000);
    progress->setValue(0);
    layout->addWidget(progress);
    outcome = new QLabel;
    outcome->setWordWrap(true);
    layout->addWidget(outcome);
    auto* buttons = new QDialogButtonBox;
    // The role only places the button: the box's accepted signal is not connected, so Start leaves
    // the dialog open.
    startButton = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(startButton, &QPushButton::clicked, this, [this] { StartCalibration(); });
    connect(cancelButton, &QPushButton::clicked, this, &ClockCalibrationDialog::reject);
    ticker.setInterval(1000);
    connect(&ticker, &QTimer::timeout, this, &ClockCalibrationDialog::Update);
    // Find may answer with a calibration kept under the former default name, so this can show a
    // figure not saved for this very device.
    if (const auto stored = ClockCalibrationStore::Find(deviceName, rate)) {
        outcome->setText(QStringLiteral("Kept from %1: %2 ± %3 ppm.")
                             .arg(stored->date.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                             .arg(stored->ppm, 0, 'f', 2)
                             .arg(stored->uncertaintyPpm, 0, 'f', 2));
    }
    resize(520, sizeHint().height());
}

// The capture was started on `*device`, so it is ended before the members go, also when a parent
// deletes the dialog without reject.
ClockCalibrationDialog::~ClockCalibrationDialog() {
    capture.Stop();
}

QString ClockCalibrationDialog::FigureText() const {
    return figure->text();
}

bool ClockCalibrationDialog::StartCalibration(double capturedSeconds) {
    // Zero or less takes the box: 10 minutes become 600 s. A positive length is used as given,
    // even below `shortestSeconds`, which only Finish checks.
    seconds = capturedSeconds > 0.0 ? capturedSeconds : minutes->value() * 60.0;
    const DeviceStatus status = capture.Start(*device, rate, seconds);
    if (!status.Ok()) {
        outcome->setText(QStringLiteral("The calibration cannot start: %1.")
                             .arg(QString::fromStdString(status.error)));
        return false;
    }
    capturing = true;
    // Reached only when the input opened, so a failed start can be tried again. Nothing enables
    // these two later: a dialog makes one capture.
    startButton->setEnabled(false);
    minutes->setEnabled(false);
    outcome->setText(QStringLiteral("Measuring…"));
    figure->setText(QStringLiteral("waiting for the first seconds"));
    ticker.start();
    return true;
}

void ClockCalibrationDialog::Update() {
    const double elapsed = capture.ElapsedSeconds();
    // Capped, since a tick may come after the end: 300 of 600 s gives 500, 601 of 600 s gives
    // 1000.
    progress->setValue(static_cast<int>(std::min(1.0, elapsed / seconds) * 1000));
    const ClockCalibration now = capture.Current();
    if (now.Ok()) {
        figure->setText(Figures(now));
        outcome->setText(
            QStringLiteral("Measuring: %1 of %2 s.").arg(std::floor(elapsed)).arg(seconds));
    } else if (elapsed > SampleClockFit::MinSeconds + 1.0) {
        // Said at once, so that the user need not wait the whole time for a capture that
        // gives nothing.
        outcome->setText(QString::fromStdString(now.problem));
    }
    // A capture that stopped early is judged by Finish as well, on what it got.
    if (elapsed >= seconds || capture.Stopped()) {
        Finish();
    }
}

void ClockCalibrationDialog::Finish() {
    // Stopped first, so that no further tick can finish the capture twice.
    ticker.stop();
    capturing = false;
    const ClockCalibration result = capture.Finish();
    cancelButton->setText(QStringLiteral("Close"));
    // One second of slack: with a shortest time of 60 s, 59.2 s is kept and 58.5 s is not.
    if (!result.Ok() || result.seconds < shortestSeconds - 1.0) {
        figure->setText(QStringLiteral("not kept"));
        outcome->setText(QStringLiteral("Nothing was kept: %1.")
                             .arg(result.Ok() ? QStringLiteral("the input delivered too little")
                                              : QString::fromStdString(result.problem)));
        return;
    }
    figure->setText(Figures(result));
    // A capture that stopped early but lasted long enough is kept too, and would leave the bar
    // short of its end.
    progress->setValue(1000);
    ClockCalibrationStore::Save(deviceName, result);
    outcome->setText(QStringLiteral("Kept for %1 at %2 Hz: later runs on it count their times at "
                                    "the true rate.")
                         .arg(deviceName)
                         .arg(rate));
}

void ClockCalibrationDialog::reject() {
    // Cancel while measuring ends the capture and keeps nothing.
    ticker.stop();
    // Esc and the window's close button come here as well as Cancel. After Finish the button reads
    // Close, and the result is already stored.
    capture.Stop();
    capturing = false;
    QDialog::reject();
}

}  // namespace sonotime
