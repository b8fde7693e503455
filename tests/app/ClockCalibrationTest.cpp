// The calibrations the settings keep, and the dialog that makes them, on a virtual sound card
// whose true rate is known (a private sound server's pipe source paced at R(1 + e)).
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <memory>

#include "AppTestSuites.h"
#include "ClockCalibrationDialog.h"
#include "ClockCalibrationStore.h"
#include "MainWindow.h"
#include "PacedPipeWriter.h"
#include "PulseAudioServer.h"
#include "RecentFileList.h"
#include "SonotimeApp.h"
#include "SonotimeDocument.h"
#include "SonotimeSession.h"

namespace sonotime::testing {
namespace {

constexpr int Rate = 44100;
// The pipe source's name: the card behind the system's default input.
const QString Card = QStringLiteral("card");

QSettings Settings() {
    return QSettings(QString::fromLatin1(RecentFileList::Organisation),
                     QString::fromLatin1(RecentFileList::Application));
}

ClockCalibration Figures(double ppm, double uncertaintyPpm) {
    ClockCalibration calibration;
    calibration.nominalRate = Rate;
    calibration.ppm = ppm;
    calibration.uncertaintyPpm = uncertaintyPpm;
    calibration.measuredRate = Rate * (1 + ppm * 1e-6);
    calibration.seconds = 600.0;
    return calibration;
}

class ClockCalibrationTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() { Settings().remove(QStringLiteral("Clock calibration")); }

    void AStoredCalibrationIsReadBackForItsDeviceAndRateOnly() {
        const QDateTime date(QDate(2026, 12, 31), QTime(22, 15));
        ClockCalibrationStore::Save(QStringLiteral("HDA Intel: ALC3246 Analog (hw:0,0)"),
                                    Figures(-123.25, 0.04), date);
        const auto stored =
            ClockCalibrationStore::Find(QStringLiteral("HDA Intel: ALC3246 Analog (hw:0,0)"), Rate);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->ppm, -123.25);
        QCOMPARE(stored->uncertaintyPpm, 0.04);
        QCOMPARE(stored->rate, Rate);
        QCOMPARE(stored->date, date);
        QVERIFY(!ClockCalibrationStore::Find(QStringLiteral("HDA Intel: ALC3246 Analog (hw:0,0)"),
                                             22050));
        QVERIFY(!ClockCalibrationStore::Find(QStringLiteral("USB Audio (hw:1,0)"), Rate));
    }

    // The settings file is the user's to edit: a figure that is not one, or is out of range, is
    // no calibration.
    void AHostileFigureIsDropped() {
        const struct {
            const char* key;
            QVariant value;
        } cases[] = {
            {"ppm", QStringLiteral("fast")},
            {"ppm", QStringLiteral("nan")},
            {"ppm", 60000.0},
            {"ppm", QStringLiteral("inf")},
            {"uncertainty ppm", -0.5},
            {"uncertainty ppm", QStringLiteral("nan")},
            {"uncertainty ppm", 1e9},
            {"uncertainty ppm", QVariant()},
        };
        for (const auto& c : cases) {
            ClockCalibrationStore::Save(Card, Figures(12.0, 0.5));
            QSettings settings = Settings();
            const QString key =
                QStringLiteral("Clock calibration/card at 44100 Hz/") + QString::fromLatin1(c.key);
            if (c.value.isValid()) {
                settings.setValue(key, c.value);
            } else {
                settings.remove(key);
            }
            settings.sync();
            QVERIFY2(!ClockCalibrationStore::Find(Card, Rate),
                     qPrintable(QStringLiteral("%1 = %2").arg(c.key, c.value.toString())));
        }
    }

    // A calibration the program kept under "default" before it knew the card by its name still
    // applies to the default input, until that card has one of its own.
    void OneKeptUnderDefaultAppliesToTheDefaultInput() {
        ClockCalibrationStore::Save(QStringLiteral("default"), Figures(40.0, 1.0));
        QCOMPARE(ClockCalibrationStore::Find(Card, Rate)->ppm, 40.0);
        ClockCalibrationStore::Save(Card, Figures(-7.5, 0.2));
        QCOMPARE(ClockCalibrationStore::Find(Card, Rate)->ppm, -7.5);
        QVERIFY(!ClockCalibrationStore::Find(Card, 22050));
    }

    // On the virtual card 80 ppm fast: a few seconds' calibration is kept under the card's own
    // name, and a measurement started on it afterwards counts its times at that rate; Cancel
    // keeps nothing.
    void TheDialogKeepsWhatItMeasuredForTheCardItWasMadeOn() {
        PulseAudioServer server;
        QVERIFY2(server.StartWithPipeSource(Rate), server.Error().c_str());
        PacedPipeWriter writer;
        QVERIFY2(writer.Start(server.PipePath(), Rate, 80.0), writer.Error().c_str());

        {
            ClockCalibrationDialog dialog(Rate, nullptr, 4.0);
            QCOMPARE(dialog.DeviceName(), Card);
            QVERIFY(dialog.StartCalibration(30.0));
            // The figures converge while it measures.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.FigureText().endsWith(QStringLiteral(" Hz)")), 20000);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            QVERIFY(!ClockCalibrationStore::Find(Card, Rate));
            QVERIFY(Settings().childGroups().isEmpty() ||
                    !Settings().childGroups().contains(QStringLiteral("Clock calibration")));
        }

        ClockCalibrationDialog dialog(Rate, nullptr, 4.0);
        QVERIFY(dialog.StartCalibration(6.0));
        QTRY_VERIFY_WITH_TIMEOUT(ClockCalibrationStore::Find(Card, Rate).has_value(), 30000);
        const auto stored = ClockCalibrationStore::Find(Card, Rate);
        QVERIFY2(std::abs(stored->ppm - 80.0) < 60.0, qPrintable(QString::number(stored->ppm)));
        QVERIFY(stored->uncertaintyPpm > 0.0);
        QVERIFY(!ClockCalibrationStore::Find(Card, 22050));

        // The window's next run on that card keeps the correction among its settings.
        MeasurementEngine engine{1000};
        AcquisitionSettings settings;
        SonotimeApp app{engine, settings};
        QString error;
        QVERIFY2(app.InitInstance(CommandLine{}, error), qPrintable(error));
        SonotimeSession& session = app.MainFrame()->Session();
        QVERIFY(session.StartMeasurement(false));
        QTest::qWait(500);
        session.StopMeasurement();
        const RunList& runs = app.MainFrame()->Document().Runs();
        QVERIFY(!runs.Empty());
        QCOMPARE(runs.Runs().back().run.settings.clockPpm, stored->ppm);
        QCOMPARE(runs.Runs().back().run.settings.clockPpmUncertainty, stored->uncertaintyPpm);
        writer.Stop();
        server.Stop();
    }
};

}  // namespace

std::unique_ptr<QObject> MakeClockCalibrationTest() {
    return std::make_unique<ClockCalibrationTest>();
}

}  // namespace sonotime::testing

#include "ClockCalibrationTest.moc"
