/*
 * Checks what a class sees of a measurement: the live page and its downloads over HTTP, the dialog
 * that shares them, and the full-screen presentation. Most tests build a Program, which starts the
 * application on the demo source, and drive its window through ExecuteCommand as a menu would.
 * Sharing must be started before Download or the browser can ask for anything, since both need the
 * server's port and token. Results arrive while the measurement goes on, so the tests poll with
 * QTRY macros, which keep the event loop running, and then compare against the engine's snapshot
 * or the kept run.
 */
#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSuites.h"
#include "Classroom.h"
#include "CommandIds.h"
#include "CrossingSnapshot.h"
#include "GateRecording.h"
#include "KeptSettings.h"
#include "LiveSharing.h"
#include "MainWindow.h"
#include "NumberText.h"
#include "PresentationWindow.h"
#include "RunExport.h"
#include "SettingsChange.h"
#include "ShareLiveViewDialog.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"

namespace sonotime::testing {
namespace {

using namespace sonotime::command;

// The browser test looks at this one path and is skipped, not failed, when nothing is there.
const char* const Chromium = "/usr/bin/chromium";

// The application on the demo source, for one test. The engine and the settings are declared
// before app because members are built in that order and app is handed both; on the way out app
// goes first.
struct Program {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};

    Program() {
        CommandLine commandLine;
        commandLine.source = "demo";
        QString error;
        // A fresh profile for every window: nothing one test leaves is another's start.
        KeptSettings::Forget();
        // A constructor has no result for a test to check, so a failed start ends the whole test
        // process here instead of leaving a window that later calls would use.
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    // The measurement is stopped while app, engine and settings all still exist; the members are
    // destroyed only after this body.
    ~Program() { Window().Session().StopMeasurement(); }

    MainWindow& Window() { return *app.MainFrame(); }
    Classroom& Class() { return Window().ForTheClass(); }
    // Shares on the loopback address only.
    QString ShareOnLoopback() {
        // Port 0 lets the system pick a free port, so the address has to be put together from the
        // server's port after Start. Start answers with an error text, empty on success; a failure
        // is passed on as an empty address, which the callers check first.
        LiveSharing& sharing = Class().Sharing();
        const QString error = sharing.Start(0, QHostAddress::LocalHost);
        return error.isEmpty() ? QStringLiteral("http://127.0.0.1:%1%2")
                                     .arg(sharing.Server().Port())
                                     .arg(sharing.Server().PagePathWithToken())
                               : QString();
    }
};

// The body of GET `path` on the loopback address, or "" for another status than 200.
QByteArray Download(const LiveSharing& sharing, const QByteArray& path) {
    // The blocking waits below do not run this thread's event loop, so a request can only be
    // answered if the server works on another thread.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sharing.Server().Port());
    if (!socket.waitForConnected(3000)) {
        return {};
    }
    socket.write("GET " + path + "?token=" + sharing.Server().Token().toLatin1() +
                 " HTTP/1.1\r\n\r\n");
    QByteArray response;
    // The loop ends when the server closes the connection or stays silent for three seconds. The
    // second condition collects bytes that are already buffered when the wait reports that nothing
    // new will come.
    while (socket.waitForReadyRead(3000) || socket.bytesAvailable() > 0) {
        response += socket.readAll();
    }
    if (!response.startsWith("HTTP/1.1 200 OK")) {
        return {};
    }
    // The body starts after the blank line that ends the headers: with that line break sequence at
    // index 60, its four characters are skipped and the body begins at 64.
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// Each slot builds its own application, so the tests share no window, run or port. The class is
// declared in a source file, which is why the generated moc file is included at the very end.
class ClassroomTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The browser is the students' view: a passage measured while it watches appears in its
    // table with the entry time the window's table shows.
    void ThePageShowsEachNewPassageAsTheWindowDoes() {
        if (!QFileInfo::exists(Chromium)) {
            QSKIP("chromium is not installed (scripts/install-deps.sh test installs it)");
        }
        Program program;
        const QString url = program.ShareOnLoopback();
        QVERIFY(!url.isEmpty());
        // The measurement is already running when the browser starts, so the page may open with
        // some rows in place; firstRows in the report tells how many.
        program.Window().ExecuteCommand(Start);
        QVERIFY(program.settings.running.load());

        QProcess browser;
        browser.start(QStringLiteral("python3"),
                      {QStringLiteral(SONOTIME_SOURCE_DIR "/tests/live/watch_page.py"), Chromium,
                       url, QStringLiteral("1"), QStringLiteral("30")});
        // Polling rather than blocking on the process keeps this window's events going, so that
        // passages go on being measured while the page watches.
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
        const QByteArray output = browser.readAllStandardOutput();
        // On failure the message carries the script's whole output but only the last 2000
        // characters of its errors, where the cause usually stands.
        QVERIFY2(browser.exitCode() == 0,
                 qPrintable(output + browser.readAllStandardError().right(2000)));
        const QJsonObject report = QJsonDocument::fromJson(output).object();
        QCOMPARE(report["noToken"].toInt(), 403);
        QCOMPARE(report["otherPath"].toInt(), 404);
        QCOMPARE(report["status"].toString(), QStringLiteral("Measuring"));

        const QJsonArray rows = report["rows"].toArray();
        // More rows at the end than at first proves that the page added passages while it was
        // open, not just that it loaded a finished table.
        QVERIFY(rows.size() > report["firstRows"].toInt());
        // Taken after the browser has ended: the measurement still runs, so the window may hold
        // more rows than the page showed, which is why n is only bounded by window.rows.
        const CrossingSnapshot window = CrossingSnapshot::Of(program.engine);
        // The page lists the newest first; every row it shows is the window's row.
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            const int n = row["n"].toInt();
            QVERIFY(n >= 1 && n <= window.rows);
            // Passages count from 1 and the array from 0, so row 3 is compared with entryTimes[2].
            // The comparison is between texts, so the page must also round to the same four
            // decimals.
            QCOMPARE(row["t"].toString().toStdString(),
                     FormatFixed(window.entryTimes[n - 1], 0, 4));
        }
        // With the newest first, the first row's number equals the row count only if none is
        // missing: five rows must start with n = 5.
        QCOMPARE(rows.first().toObject()["n"].toInt(), rows.size());
    }

    // The downloads are File > Export's files once the run is finished.
    void AFinishedRunDownloadsAsTheExportWritesIt() {
        Program program;
        QVERIFY(!program.ShareOnLoopback().isEmpty());
        const LiveSharing& sharing = program.Class().Sharing();
        program.Window().ExecuteCommand(Start);
        QTRY_VERIFY_WITH_TIMEOUT(CrossingSnapshot::Of(program.engine).rows >= 2, 10000);
        QVERIFY(Download(sharing, "/run.csv").startsWith("N,t (s),"));
        QCOMPARE(Download(sharing, "/run.xlsx"), QByteArray());  // not while measuring
        program.Window().ExecuteCommand(Stop);
        // The workbook is asked for repeatedly because it need not be ready the moment Stop
        // returns; until then Download gives an empty body for the refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!Download(sharing, "/run.xlsx").isEmpty(), 5000);
        // An xlsx file is a ZIP archive, and those begin with the letters PK.
        QVERIFY(Download(sharing, "/run.xlsx").startsWith("PK"));
        const KeptRun* run =
            program.Window().Document().Runs().Find(program.Window().Session().ShownRun());
        // The run must be closed before the comparison below, or its table could still grow
        // between the download and the export.
        QVERIFY(run != nullptr && !run->running);
        // The export takes a list of runs, so the single run is passed as a span of length one.
        // The texts must agree byte for byte.
        QCOMPARE(Download(sharing, "/run.csv").toStdString(),
                 BuildRunsText(std::span<const Run>(&run->run, 1), TableFormat::Csv));
    }

    void ShareDialogShowsTheAddressesAndStops() {
        Program program;
        QTcpServer holder;  // the default port, taken here or by another program
        holder.listen(QHostAddress::Any, LiveViewServer::DefaultPort);
        program.Window().ExecuteCommand(ShareLiveView);
        LiveSharing& sharing = program.Class().Sharing();
        QVERIFY(sharing.Sharing());
        // With the default port taken above, sharing has to succeed on another one instead of
        // failing.
        QVERIFY(sharing.Server().Port() != LiveViewServer::DefaultPort);
        ShareLiveViewDialog* dialog = program.Class().ShareDialog();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        auto* addresses = dialog->findChild<QListWidget*>();
        QVERIFY(addresses->count() >= 1);
        const QString token = sharing.Server().Token();
        for (int i = 0; i < addresses->count(); ++i) {
            QVERIFY(addresses->item(i)->text().endsWith(
                QStringLiteral(":%1/?token=%2").arg(sharing.Server().Port()).arg(token)));
        }
        QCOMPARE(dialog->ViewerText(), QStringLiteral("0 devices watch."));
        // It is enough that one label carries a picture; the test does not read what the picture
        // encodes.
        bool codeShown = false;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            codeShown = codeShown || !label->pixmap().isNull();
        }
        QVERIFY(codeShown);

        // Port and token are copied before the stop, because they are needed afterwards to show
        // that the port is free and that the next token differs.
        const quint16 port = sharing.Server().Port();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text().contains("Stop")) {
                button->click();
            }
        }
        QVERIFY(!sharing.Sharing());
        QVERIFY(!dialog->isVisible());
        QTcpServer again;
        // Listening succeeds only if the stopped server has really given up the port.
        QVERIFY(again.listen(QHostAddress::Any, port));
        // Sharing again gives a new token.
        program.Window().ExecuteCommand(ShareLiveView);
        QVERIFY(sharing.Sharing());
        QVERIFY(sharing.Server().Token() != token);
    }

    void PresentationFillsTheScreenAndEscReturns() {
        Program program;
        MainWindow& window = program.Window();
        QVERIFY(window.Action(ViewPresentation)->shortcuts().contains(QKeySequence(Qt::Key_F11)));
        window.ExecuteCommand(ViewPresentation);
        PresentationWindow* presentation = program.Class().Presentation();
        QVERIFY(presentation != nullptr);
        QVERIFY(presentation->isFullScreen());
        // Before a run there is no figure to show, and the readout's value is empty rather than
        // zero.
        QCOMPARE(presentation->CurrentReadout().value, std::string());

        program.Window().ExecuteCommand(Start);
        QTRY_VERIFY_WITH_TIMEOUT(!presentation->CurrentReadout().value.empty(), 10000);
        QCOMPARE(presentation->CurrentReadout().unit, std::string("s"));
        // The key 2 goes straight to the newest speed, and Left steps back by one choice, to the
        // newest interval.
        QTest::keyClick(presentation, Qt::Key_2);
        QCOMPARE(presentation->Choice().kind, ReadoutKind::NewestSpeed);
        QTest::keyClick(presentation, Qt::Key_Left);
        QCOMPARE(presentation->Choice().kind, ReadoutKind::NewestInterval);
        // After the three readouts of the tables come the run's results, with uncertainty.
        QTRY_VERIFY_WITH_TIMEOUT(
            presentation->Choices().size() > 3 &&
                [&] {
                    presentation->SetChoice(presentation->Choices()[3]);
                    return !presentation->CurrentReadout().uncertainty.empty();
                }(),
            15000);
        // Esc drops the window from its owner, so the presentation pointer must not be used after
        // this line.
        QTest::keyClick(presentation, Qt::Key_Escape);
        QVERIFY(program.Class().Presentation() == nullptr);
    }

    // A run with two gates shows both gates' readouts, gate A's above gate B's.
    void APresentationOfTwoGatesShowsBoth() {
        // Declared before the application, so the folder with the recording is removed only after
        // the application that reads it is gone.
        QTemporaryDir folder;
        const QString recording = folder.filePath(QStringLiteral("gate.wav"));
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 66150, 22050)),
                 QString());
        // Program always starts on the demo source, so this test builds the same parts itself to
        // measure from a file.
        MeasurementEngine engine{1000};
        AcquisitionSettings settings;
        SonotimeApp app{engine, settings};
        CommandLine commandLine;
        commandLine.source = recording.toStdString();
        KeptSettings::Forget();
        QString error;
        QVERIFY2(app.InitInstance(commandLine, error), qPrintable(error));
        MainWindow& window = *app.MainFrame();
        ChangeSettings(window, [](RunSettings& s) { s.twoGates = true; });
        window.ExecuteCommand(ViewPresentation);
        PresentationWindow* presentation = window.ForTheClass().Presentation();
        QVERIFY(presentation != nullptr);
        // The size is checked before the second readout is touched; with only one gate's readout
        // there is no index 1.
        window.ExecuteCommand(Start);
        // The recording carries the same gate on both channels.
        QTRY_VERIFY_WITH_TIMEOUT(presentation->CurrentReadouts().size() == 2 &&
                                     !presentation->CurrentReadouts()[1].value.empty(),
                                 10000);
        std::vector<Readout> readouts = presentation->CurrentReadouts();
        QCOMPARE(readouts[0].quantity, std::string("Gate A: Time difference"));
        QCOMPARE(readouts[1].quantity, std::string("Gate B: Time difference"));
        QTest::keyClick(presentation, Qt::Key_2);
        // The earlier vector is a copy and does not follow the key press, so the readouts are
        // fetched again.
        readouts = presentation->CurrentReadouts();
        QCOMPARE(readouts[1].quantity, std::string("Gate B: Speed"));
        QCOMPARE(readouts[1].unit, std::string("m/s"));
        // No Program destructor does this here, so the measurement is stopped by hand before the
        // engine and the settings go.
        window.Session().StopMeasurement();
    }
};

}  // namespace

std::unique_ptr<QObject> MakeClassroomTest() {
    return std::make_unique<ClassroomTest>();
}

}  // namespace sonotime::testing

#include "ClassroomTest.moc"
