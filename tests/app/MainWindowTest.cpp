/*
 * Drives the whole program through its real window: commands are triggered, keys and mouse events
 * sent, and the resulting state of actions, titles, tables, settings and clipboard is compared.
 * RunningProgram starts a program with its own engine and settings; the test class replaces the
 * user prompts by lambdas, so that messages are collected and file choices answered without a
 * dialog. Recordings are written to temporary folders and then opened or used as the source of a
 * run. Work done by the capture thread or the analysis worker is awaited with QTRY_ macros, which
 * keep the event loop turning. AnalyzedTable computes a reference table straight from a sound
 * file, against which the window's tables are held. The stored settings are shared between
 * programs, so a test that wants to find them again has to start its program with fresh set to
 * false.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "AboutDialog.h"
#include "AppTestSuites.h"
#include "ChartZoom.h"
#include "CommandIds.h"
#include "GateRecording.h"
#include "HelpWindow.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "OptionsDialog.h"
#include "RecentFileList.h"
#include "ResultsPanel.h"
#include "ResultsText.h"
#include "RunListPanel.h"
#include "SettingsChange.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "SonotimeView.h"
#include "SoundFileReader.h"
#include "TableText.h"
#include "UserPrompts.h"

namespace sonotime::testing {
namespace {

using namespace command;

// A started program: its own engine and settings, the window made by the real start-up.
struct RunningProgram {
    // The same constructor argument as for the engine in AnalyzedTable, whose tables are compared
    // with this one's.
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    // Declared after the engine and the settings it is given: members are built in this order and
    // destroyed in reverse, so both outlive the application object.
    SonotimeApp app{engine, settings};

    // The source is "demo" for the simulated gate or the path of a recording. With fresh set to
    // false the program starts with the settings that an earlier program or the test itself has
    // stored.
    explicit RunningProgram(const std::string& source = "demo", bool fresh = true) {
        CommandLine commandLine;
        commandLine.source = source;
        QString error;
        // A fresh profile for every window, unless a test starts the program again on purpose.
        if (fresh) {
            // Has to come before InitInstance, which takes the kept settings into the new window.
            KeptSettings::Forget();
        }
        if (!app.InitInstance(commandLine, error)) {
            // Ends the test program. A QVERIFY would merely return from this constructor, and the
            // test would go on with a window that was not made.
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    // Runs before the members are destroyed, so a run that a test left going, for instance by
    // returning early from a failed QVERIFY, is stopped while engine and settings still exist.
    ~RunningProgram() { Window().Session().StopMeasurement(); }

    // The pointer is dereferenced unchecked; the constructor has ended the program if start-up
    // failed.
    MainWindow& Window() { return *app.MainFrame(); }
    // The id must be one that the window has an action for, as the pointer is not checked.
    QAction& Action(int id) { return *Window().Action(id); }
    // Slots connected directly run before trigger() returns, which is why most tests look at the
    // effect on the very next line.
    void Trigger(int id) { Action(id).trigger(); }
    // An atomic read, because a run can also be ended by the capture thread.
    bool Running() const { return settings.running.load(); }
};

// Texts of the visible actions in menu order. A separator has an empty text and therefore appears
// as "" in the expected lists; hidden actions are left out.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isVisible()) {
            texts << action->text();
        }
    }
    return texts;
}

// The crossing table of `recording` as `sonotime-cli analyze` makes it: the sound in the
// buffers of a live run, through a session, into an engine with the window's detector.
std::string AnalyzedTable(const QString& recording, MeasurementEngine& window,
                          const AcquisitionSettings& windowSettings, ExportLayout layout) {
    // An engine and settings of its own, so that computing the reference leaves the window's data
    // and run state as they are.
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    SoundFileReader reader;
    if (!reader.Open(recording.toStdString())) {
        // No table reads like this, so the comparison in the calling test fails and shows the
        // reason.
        return "unreadable";
    }
    // The rate is the file's, not the window's: the crossing times depend on the rate at which the
    // sound was recorded.
    settings.sampleRate = reader.SampleRate();
    settings.processingMode = windowSettings.processingMode;
    settings.decimation = windowSettings.decimation;
    settings.averages = windowSettings.averages;
    // Read explicitly with load(), since the sign is an atomic; the three settings before it are
    // copied plainly.
    settings.amplitudeSign = windowSettings.amplitudeSign.load();
    {
        // The window's detector values are read under its lock, which the braces release before
        // the sound is processed. The local engine needs no lock here, as nothing else knows of it
        // yet.
        const auto lock = window.Lock();
        engine.threshold = window.threshold;
        engine.hysteresis = window.hysteresis;
        engine.distance = window.distance;
        engine.SetPendulumMode(window.PendulumMode());
    }
    // Created after the settings and the detector are complete, so the run starts with the values
    // the window uses.
    MeasurementSession session(engine, settings);
    session.Start();
    // Two samples for each frame, left and right interleaved: 1000 frames take 2000 values.
    std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(session.Run().framesPerBuffer));
    for (;;) {
        const int frames = reader.ReadFrames(buffer);
        if (frames > 0) {
            // Just the part of the buffer that was filled is passed on. After a last read of 500
            // frames that is 1000 values; the rest still holds sound from the read before.
            session.ProcessBuffer(std::span<const std::int16_t>(buffer).first(2 * frames));
        }
        // A read shorter than the buffer marks the end. With 1000 frames to a buffer, a sound of
        // 2500 is read as 1000, 1000 and 500; one of exactly 2000 takes a third read that gives
        // nothing.
        if (frames < session.Run().framesPerBuffer) {
            break;
        }
    }
    session.Stop();
    return BuildTableText(engine, layout, TableFormat::Tsv);
}

// Qt Test runs the private slots one after another on the same object, with init() before each
// test. Every test makes the RunningProgram it needs. Because Q_OBJECT stands in a .cpp file, the
// generated .moc has to be included at the end.
class MainWindowTest : public QObject {
    Q_OBJECT

    QStringList messages;
    // What the replaced "open" prompt answers. A test sets it before it triggers FileOpen; init()
    // does not reset it.
    QString fileToOpen;
    // What the replaced "save" prompt answers; like fileToOpen it keeps its value from one test to
    // the next.
    QString fileToSave;
    // Counts how often a name was asked for, to tell a first save from a save under a known name.
    int saveDialogs = 0;

  private Q_SLOTS:
    // Puts the replacements into the shared UserPrompts object again before each test, and empties
    // the records that tests count.
    void init() {
        messages.clear();
        saveDialogs = 0;
        UserPrompts& prompts = UserPrompts::Current();
        // The lambdas capture this test object, so they may be called only while it lives.
        prompts.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        // The member is read at the moment of the call, so a test can open several files in turn
        // by changing it between triggers.
        prompts.chooseFileToOpen = [this](QWidget*, const QString&) { return fileToOpen; };
        prompts.chooseFileToSave = [this](QWidget*, const QString&) {
            ++saveDialogs;
            return fileToSave;
        };
        // The runs measured here are not wanted afterwards.
        prompts.askToSaveChanges = [](QWidget*, const QString&) {
            return UserPrompts::SaveChoice::Discard;
        };
    }

    // Checks a fresh profile: window size, checked and enabled commands, the detector's defaults,
    // menus, toolbar, status bar and the About dialog.
    void StateRightAfterStartUp() {
        RunningProgram program;
        MainWindow& window = program.Window();
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled - Sonotime"));
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        // Un-maximised, the window keeps a usable size in the middle of the screen.
        const QRect screen = window.screen()->availableGeometry();
        // The window is maximised, so its geometry() would tell the maximised size;
        // normalGeometry() tells what it returns to.
        const QRect normal = window.normalGeometry();
        // Two thirds in both directions: a free screen area of 1200 by 900 gives a window of 800
        // by 600.
        QCOMPARE(normal.size(), screen.size() * 2 / 3);
        // A pixel of difference is allowed, because QRect::center() rounds to whole pixels and an
        // even and an odd size cannot share their middle exactly.
        QVERIFY2(qAbs(normal.center().x() - screen.center().x()) <= 1 &&
                     qAbs(normal.center().y() - screen.center().y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(normal.x()).arg(normal.y())));

        for (const int id : {ViewChart, RawData}) {
            QVERIFY2(program.Action(id).isChecked(), qPrintable(QString::number(id)));
        }
        for (const int id : {InvertAmplitude, PendulumMode, TimeInstants, TimeDifferences,
                             ObjectSpeed, ViewMeter, ViewLevelCrossing, MeasureAverages}) {
            QVERIFY2(!program.Action(id).isChecked(), qPrintable(QString::number(id)));
        }
        for (const int id : {Start, TriggeredStart, Options, RawData, MeasureAverages,
                             command::FourierAmplitude, command::FmDemodulation}) {
            QVERIFY2(program.Action(id).isEnabled(), qPrintable(QString::number(id)));
        }
        // Nothing has been measured yet, so there is nothing to stop, copy or export.
        for (const int id : {Stop, EditCopy, SaveAsText}) {
            QVERIFY2(!program.Action(id).isEnabled(), qPrintable(QString::number(id)));
        }
        {
            // The engine's values are read under its lock; the braces give it back before the
            // window is used again.
            auto lock = program.engine.Lock();
            QCOMPARE(program.engine.threshold, 0.1);
            QCOMPARE(program.engine.hysteresis, 0.01);
            QCOMPARE(program.engine.distance, 0.022);
            QVERIFY(!program.engine.triggeredMode);
        }

        QStringList titles;
        for (QAction* menu : window.menuBar()->actions()) {
            titles << menu->text();
        }
        // The texts are compared exactly, ampersands for the access keys included, so a changed
        // menu title has to be changed here too.
        QCOMPARE(titles, (QStringList{"&File", "Measuremet", "&Edit", "&View", "&Help"}));
        // Index 1 is the second title compared above. The part after the tab is the shortcut shown
        // at the right edge, and each "" is a separator.
        QCOMPARE(MenuTexts(window.menuBar()->actions()[1]->menu()),
                 (QStringList{"Start\tF5", "Triggered start", "Stop\tShift+F5", "", "Options",
                              QString::fromUtf8("Calibrate clock\u2026"), "Invert amplitude",
                              "Pendulum mode", "", "Raw data", "Measure averages",
                              "Fourier amplitude", "FM demodulation"}));

        QToolBar& toolbar = window.Toolbar();
        QCOMPARE(window.toolBarArea(&toolbar), Qt::TopToolBarArea);
        QCOMPARE(toolbar.allowedAreas(), Qt::AllToolBarAreas);
        int buttons = 0;
        int separators = 0;
        for (QAction* action : toolbar.actions()) {
            // Separators are actions too, so the two kinds are counted apart; together they make
            // the toolbar's 30 actions.
            action->isSeparator() ? ++separators : ++buttons;
        }
        QCOMPARE(buttons, 23);
        QCOMPARE(separators, 7);
        // Looks at the button itself, to see that it follows the disabled state of its action.
        QVERIFY(!toolbar.widgetForAction(&program.Action(SaveAsText))->isEnabled());
        QCOMPARE(program.Action(Start).toolTip(), QStringLiteral("Start measurement"));

        // Status bar labels are found by object name, so renaming the object breaks these tests
        // even if the text stays.
        auto* ready = window.statusBar()->findChild<QLabel*>("readyText");
        QVERIFY(ready != nullptr && ready->isVisible());
        QCOMPARE(ready->text(), QStringLiteral("Ready"));
        for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
            auto* label = window.statusBar()->findChild<QLabel*>(indicator);
            QVERIFY(label != nullptr && label->isVisible());
            // The offscreen platform cannot tell the keys' state: dimmed.
            QVERIFY(!label->isEnabled());
        }

        // Built but not executed: no modal loop starts and the labels can be read directly.
        AboutDialog about(&window);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Sonotime"));
        QCOMPARE(about.findChild<QLabel*>("versionText")->text(),
                 QStringLiteral("Sonotime Version 1.0"));
        QCOMPARE(about.findChild<QDialogButtonBox*>()->buttons().size(), 1);
    }

    // With the simulated gate running: the running rules, "Copy" with the first values, the
    // data kept after "Stop" and gone after "Clear data".
    void RunningRulesAndCopy() {
        // The simulated gate delivers crossings without a sound card, so the test can wait for
        // real values.
        RunningProgram program("demo");
        auto* runText = program.Window().statusBar()->findChild<QLabel*>("runText");
        QVERIFY(runText != nullptr && runText->isHidden());
        program.Trigger(Start);
        QVERIFY(program.Running());
        QVERIFY(runText->isVisible());
        QCOMPARE(runText->text(), QStringLiteral("simulated gate \u00B7 44100 Hz \u00B7 raw"));
        QVERIFY(program.Action(Stop).isEnabled());
        // Commands that start a run or choose the processing mode are locked while one is running;
        // those in the next list stay available.
        for (const int id : {Start, TriggeredStart, RawData, MeasureAverages,
                             command::FourierAmplitude, command::FmDemodulation}) {
            QVERIFY2(!program.Action(id).isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(program.Action(RawData).isChecked());
        for (const int id : {Options, InvertAmplitude, PendulumMode, ClearData,
                             command::AutoThreshold, ViewMeter, TimeInstants, FileNew}) {
            QVERIFY2(program.Action(id).isEnabled(), qPrintable(QString::number(id)));
        }
        // A disabled command does nothing, also when asked for directly.
        program.Window().ExecuteCommand(MeasureAverages);
        QCOMPARE(program.settings.processingMode, ProcessingMode::Raw);

        // Copy becomes enabled with the first values, which arrive from the running measurement;
        // the macro handles events until then, for at most five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(program.Action(EditCopy).isEnabled(), 5000);
        // Emptied first, so that text left by another test cannot pass for the copied table.
        QGuiApplication::clipboard()->clear();
        program.Trigger(EditCopy);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(!copied.isEmpty());
        // The copied text closes with a line break and two blanks. Code that splits it into lines
        // gets a last piece that is no row.
        QVERIFY(copied.endsWith("\r\n  "));

        program.Trigger(Stop);
        QVERIFY(!program.Running());
        QVERIFY(runText->isHidden());
        QVERIFY(program.Action(Start).isEnabled());
        QVERIFY(!program.Action(Stop).isEnabled());
        QVERIFY(program.Action(EditCopy).isEnabled());
        program.Trigger(ClearData);
        QVERIFY(!program.Action(EditCopy).isEnabled());
    }

    // For commands that switch something, the checked state of the action must agree with the
    // state it stands for, wherever that is kept: settings, engine, session or view.
    void TogglesAndTheirChecks() {
        RunningProgram program;
        program.Trigger(InvertAmplitude);
        // Inversion is kept as a factor, -1 or 1, not as a flag.
        QCOMPARE(program.settings.amplitudeSign.load(), -1.0);
        QVERIFY(program.Action(InvertAmplitude).isChecked());
        program.Trigger(InvertAmplitude);
        QCOMPARE(program.settings.amplitudeSign.load(), 1.0);
        QVERIFY(!program.Action(InvertAmplitude).isChecked());

        // Three rounds go on, off and on again from a fresh profile, so both directions are
        // covered, and switching on after off as well.
        for (int toggle = 0; toggle < 3; ++toggle) {
            program.Trigger(PendulumMode);
            // The lambda bounds the lock: it is released on return, before the session's settings
            // are asked for below.
            const bool engineMode = [&] {
                auto lock = program.engine.Lock();
                return program.engine.PendulumMode();
            }();
            QCOMPARE(program.Action(PendulumMode).isChecked(), engineMode);
            QCOMPARE(program.Window().Session().Settings().pendulum, engineMode);
        }

        // Chart, level crossing and meter exclude each other: choosing the second display has to
        // uncheck the first and also the chart that was shown at start-up.
        program.Trigger(ViewLevelCrossing);
        program.Trigger(ViewMeter);
        QVERIFY(program.Action(ViewMeter).isChecked());
        QVERIFY(!program.Action(ViewLevelCrossing).isChecked());
        QVERIFY(!program.Action(ViewChart).isChecked());
        QCOMPARE(program.Window().View().State().displayMode, DisplayMode::Meter);

        // The level-crossing display came with all three columns; each toggles on its own.
        program.Trigger(TimeDifferences);
        QVERIFY(!program.Action(TimeDifferences).isChecked());
        QVERIFY(!program.Window().View().State().showTimeDifferences);
        QVERIFY(program.Action(TimeInstants).isChecked());

        // The processing modes exclude each other likewise, so raw data loses its check mark.
        program.Trigger(command::FourierAmplitude);
        QCOMPARE(program.settings.processingMode, ProcessingMode::FourierAmplitude);
        QVERIFY(program.Action(command::FourierAmplitude).isChecked());
        QVERIFY(!program.Action(RawData).isChecked());

        program.Trigger(ViewToolbar);
        // isHidden() tells whether the toolbar itself was hidden, regardless of its parent;
        // isVisible() would also depend on the window being on screen.
        QVERIFY(program.Window().Toolbar().isHidden());
        QVERIFY(!program.Action(ViewToolbar).isChecked());
        program.Trigger(ViewToolbar);
        QVERIFY(!program.Window().Toolbar().isHidden());
    }

    // The triggered mode is kept in the engine, so a plain start after a triggered one has to
    // clear it.
    void TriggeredStartThenStartRunsUntriggered() {
        RunningProgram program;
        program.Trigger(TriggeredStart);
        QVERIFY(program.Running());
        QVERIFY(program.engine.triggeredMode);
        // The simulated gate fills the captured window soon; the detector stops there.
        QTRY_VERIFY_WITH_TIMEOUT(program.Window().StatusNote().contains("not recorded"), 10000);
        // Start is disabled while a run goes on, also after the detector has stopped, so the run
        // is ended first.
        program.Trigger(Stop);
        program.Trigger(Start);
        QVERIFY(program.Running());
        // Held until the end of the test. Locals are destroyed in reverse order, so the lock is
        // gone before the program's destructor stops the run.
        auto lock = program.engine.Lock();
        QVERIFY(!program.engine.triggeredMode);
    }

    // Both ways out, the window's own close and the Exit command, must be refused during a run,
    // each with one message.
    void CloseGuardRefusesWhileRunning() {
        RunningProgram program;
        MainWindow& window = program.Window();
        program.Trigger(Start);
        // close() returns false when the window ignores the close event.
        QVERIFY(!window.close());
        program.Trigger(AppExit);
        QVERIFY(window.isVisible());
        QVERIFY(program.Running());
        // Two attempts so far give the same text twice.
        QCOMPARE(messages,
                 QStringList(2, "Please stop the measurement before closing the application."));

        program.Trigger(Stop);
        // The run is stopped but not saved; the replaced prompt answers Discard, so closing goes
        // through without a further message. The window object has to survive this, since the
        // program's destructor still uses it.
        QVERIFY(window.close());
        QCOMPARE(messages.size(), 2);
    }

    void NewDuringARunLeavesItRunning() {
        RunningProgram program;
        program.Trigger(Start);
        // Waits until the run holds values, so that New meets a run with data in it.
        QTRY_VERIFY_WITH_TIMEOUT(program.Action(EditCopy).isEnabled(), 5000);
        program.Trigger(FileNew);
        QVERIFY(program.Running());
        // The run being measured stays, in no file yet.
        QCOMPARE(program.Window().windowTitle(), QStringLiteral("Untitled* - Sonotime"));
        QVERIFY(program.Action(EditCopy).isEnabled());
    }

    // Save without runs writes the file empty; the title and the recent-file list follow; a
    // recent file that has gone is reported and leaves the list.
    void SaveOpenAndRecentFiles() {
        // Declared before the program, so the folder is removed only after the window is gone.
        QTemporaryDir folder;
        fileToSave = folder.filePath("lab.sono");
        {
            QFile existing(fileToSave);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            // Makes the file non-empty beforehand: the size of 0 checked below then proves that
            // saving replaced the content. The braces close the file before the program writes it.
            existing.write("earlier content");
        }
        RunningProgram program;
        MainWindow& window = program.Window();
        // The document is still untitled, so Save has to ask for a name, which the prompt answers
        // with fileToSave.
        program.Trigger(FileSave);
        QCOMPARE(saveDialogs, 1);
        QCOMPARE(QFileInfo(fileToSave).size(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("lab.sono - Sonotime"));
        program.Trigger(FileSave);  // the document has its name now: no dialog
        QCOMPARE(saveDialogs, 1);

        fileToOpen = folder.filePath("other.sono");
        {
            QFile other(fileToOpen);
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        program.Trigger(FileOpen);
        QCOMPARE(window.windowTitle(), QStringLiteral("other.sono - Sonotime"));
        QVERIFY(window.Document().Runs().Empty());
        // The newest file comes first. Two entries are compared because just these two files were
        // used on this fresh profile.
        QCOMPARE(window.RecentFiles().Files().mid(0, 2),
                 (QStringList{QFileInfo(fileToOpen).absoluteFilePath(),
                              QFileInfo(fileToSave).absoluteFilePath()}));
        // A separate QSettings object on the same store shows that the list was written when the
        // file was opened, not when the program ends.
        QSettings stored("Sonotime", "Sonotime");
        QCOMPARE(stored.value("Recent File List/File1").toString(),
                 QFileInfo(fileToOpen).absoluteFilePath());

        // The file goes while its entry stays in the list, the case in which a recent file can no
        // longer be opened.
        QVERIFY(QFile::remove(fileToOpen));
        QMenu* fileMenu = window.menuBar()->actions()[0]->menu();
        // Sent by hand, as a menu does before it shows, so that the entries can be brought up to
        // date without a popup.
        Q_EMIT fileMenu->aboutToShow();
        QAction* first = nullptr;
        for (QAction* action : fileMenu->actions()) {
            // Entries are numbered from 1 with the number as access key, so this finds the latest
            // file, which has just been removed.
            if (action->text().startsWith("&1 ")) {
                first = action;
            }
        }
        QVERIFY(first != nullptr);
        QCOMPARE(first->statusTip(), QStringLiteral("Open this document"));
        first->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("no longer exists"));
        QVERIFY(!window.RecentFiles().Files().contains(QFileInfo(fileToOpen).absoluteFilePath()));
        // The failed opening leaves the present document in place, although its own file is the
        // one that is gone.
        QCOMPARE(window.windowTitle(), QStringLiteral("other.sono - Sonotime"));

        // One entry is left after the removal, so five more files make six candidates, of which
        // the list keeps four.
        for (int i = 0; i < 5; ++i) {
            fileToOpen = folder.filePath(QStringLiteral("file%1").arg(i));
            QFile made(fileToOpen);
            QVERIFY(made.open(QIODevice::WriteOnly));
            // Closed before it is opened as a document; an empty file is a document without runs.
            made.close();
            program.Trigger(FileOpen);
        }
        QCOMPARE(window.RecentFiles().Files().size(), 4);
    }

    // The list earlier versions kept under "Local AppWizard-Generated Applications" moves to the
    // program's own settings once; a file taken off afterwards does not come back.
    void RecentFilesMoveOverOnce() {
        // The program's own list must be empty at first, so that Load() finds nothing there and
        // turns to the former place.
        QSettings("Sonotime", "Sonotime").remove("Recent File List");
        {
            // The braces destroy this object, which writes its values out, before the list is
            // loaded.
            QSettings former("Local AppWizard-Generated Applications", "Sonotime");
            former.setValue("Recent File List/File1", "/lessons/a.sonotime");
            former.setValue("Recent File List/File2", "/lessons/b.sonotime");
        }
        RecentFileList list;
        list.Load();
        QCOMPARE(list.Files(), (QStringList{"/lessons/a.sonotime", "/lessons/b.sonotime"}));
        // The removal has to reach the stored settings at once, as the second list below reads
        // nothing else. Were the former list taken over again, the first file would return there.
        list.Remove("/lessons/a.sonotime");
        RecentFileList again;
        again.Load();
        QCOMPARE(again.Files(), (QStringList{"/lessons/b.sonotime"}));
        // Both places are cleared, so that neither this list nor the former one turns up in a
        // later test.
        QSettings("Local AppWizard-Generated Applications", "Sonotime").remove("Recent File List");
        QSettings("Sonotime", "Sonotime").remove("Recent File List");
    }

    // The source is opened by Start and not at start-up: the program comes up with a missing file,
    // and just the run fails.
    void FailingSourceLeavesTheWindowIdle() {
        const QString missing = "/nonexistent/folder/gate.wav";
        RunningProgram program(missing.toStdString());
        program.Trigger(Start);
        QCOMPARE(messages.size(), 1);
        // The message has to name the path, so the user sees which file was meant.
        QVERIFY2(messages[0].contains(missing), qPrintable(messages[0]));
        QVERIFY(!program.Running());
        QVERIFY(program.Action(Start).isEnabled());
        QVERIFY(!program.Action(Stop).isEnabled());
    }

    // File > Open takes a recording at any rate as a new run (never as the document), and every
    // change of a setting that decides its tables analyses it again: the tables are always those
    // analyze gives for the sound and the settings.
    void OpenedRecordingIsAnalysedAgainAtEveryChange() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("lesson.wav");
        // An empty string means the recording was written; otherwise the comparison shows the
        // reason. 96000 frames at 48000 Hz are two seconds, at a rate other than the 44100 Hz of
        // the live runs in these tests.
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 96000, 48000)),
                 QString());
        RunningProgram program;
        MainWindow& window = program.Window();
        ShownRunAnalysis& reanalyser = window.Session().Analysis();
        // Waits for the worker and compares both layouts with a reference computed anew from the
        // file under the present settings. A failed check inside returns from the lambda alone:
        // the test is marked as failed but goes on with its next step.
        const auto expectAnalyzed = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
            for (const ExportLayout layout : {ExportLayout::CrossingTable, ExportLayout::History}) {
                QCOMPARE(QString::fromStdString(
                             BuildTableText(program.engine, layout, TableFormat::Tsv)),
                         QString::fromStdString(
                             AnalyzedTable(recording, program.engine, program.settings, layout)));
            }
        };
        fileToOpen = recording;
        program.Trigger(FileOpen);
        expectAnalyzed();
        QVERIFY(reanalyser.ShowsRun());
        // Makes sure that the tables just compared held crossings; two empty tables would be equal
        // as well.
        QVERIFY(program.engine.risingCount > 0);
        // The recording came in as an unsaved run, so the title has the star but not the file's
        // name.
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled* - Sonotime"));
        QVERIFY(messages.isEmpty());

        program.Trigger(PendulumMode);  // the detector alone runs again
        expectAnalyzed();
        program.Trigger(MeasureAverages);  // the sound is reduced again, on the worker
        expectAnalyzed();
        program.Trigger(InvertAmplitude);
        expectAnalyzed();
        // Also the analysis without crossings has to agree with the reference, so this step
        // compares tables without a rising crossing.
        QVERIFY(program.engine.risingCount == 0);  // the inverted gate never rises through 0.1
        program.Trigger(RawData);
        // The amplitude is still inverted, so the signal lies below zero and a negative threshold
        // is needed to find crossings again.
        ChangeSettings(program.Window(), [](RunSettings& s) { s.threshold = -0.3; });
        expectAnalyzed();
        QVERIFY(program.engine.risingCount > 0);

        // A start leaves the recording: the live run's data is shown, and changes wait for it.
        program.Trigger(Start);
        QVERIFY(!reanalyser.ShowsRun());
        program.Window().Session().StopMeasurement();
    }

    // The results panel and sonotime-cli give the same results, uncertainties and budgets, to
    // the last digit of the table, for each experiment of one gate, with a passage left out.
    void ResultsPanelEqualsTheCommandLine() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("lesson.wav");
        // 441000 frames at 44100 Hz are ten seconds, which leaves passages enough for a result in
        // the experiments below after one is excluded.
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 441000)),
                 QString());
        RunningProgram program;
        MainWindow& window = program.Window();
        ShownRunAnalysis& reanalyser = window.Session().Analysis();
        fileToOpen = recording;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        // The panel reads the crossings from the values the window holds, not from the sound;
        // the window holds them in a file in the runs' cache folder.
        const KeptRun* shown = window.Document().Runs().Find(window.Session().ShownRun());
        QVERIFY(shown != nullptr);
        const ReducedValues* held = reanalyser.ValuesOfShownRun(
            shown->run.sound.file.string(), shown->run.settings, GatePassages::A);
        QVERIFY(held != nullptr);
        QVERIFY(held->OnDisk());
        ResultsPanel& panel = window.Results();
        auto* experiment = panel.findChild<QComboBox*>(QStringLiteral("experiment"));
        auto* leftOut = panel.findChild<QLineEdit*>(QStringLiteral("leftOut"));
        QVERIFY(experiment != nullptr && leftOut != nullptr);
        leftOut->setText(QStringLiteral("1"));
        // setText() does not send this signal, which a user's Return key or leaving the field
        // would, so it is sent by hand to make the panel take the passage number.
        Q_EMIT leftOut->editingFinished();
        // Each case gives the same value twice, as a panel field and as an argument, and the two
        // must agree. The index is the place in the combo box, not the order of the cases. The
        // pendulum comes last: choosing it turns pendulum mode on, which is checked after the
        // loop.
        const struct {
            int index;  // in the experiment's list
            const char* field;
            double value;
            QStringList arguments;
        } cases[] = {
            {0, nullptr, 0.0, {"--experiment", "gate"}},
            {2, "stripeSpacing", 0.01, {"--experiment", "picket", "--stripe-spacing", "0.01"}},
            {3, "pulleyRadius", 0.02, {"--experiment", "pulley", "--pulley-radius", "0.02"}},
            {1, "pendulumLength", 0.5, {"--experiment", "pendulum", "--pendulum-length", "0.5"}},
        };
        for (const auto& c : cases) {
            experiment->setCurrentIndex(c.index);
            if (c.field != nullptr) {
                // The field names are the object names of the spin boxes; the found pointer is
                // used directly, so a name here has to exist in the panel.
                panel.findChild<QDoubleSpinBox*>(QString::fromLatin1(c.field))->setValue(c.value);
            }
            // The pulley needs a second value, the number of spokes, given to the panel here and
            // to the command line below.
            if (c.index == 3) {
                panel.findChild<QSpinBox*>(QStringLiteral("spokes"))->setValue(8);
            }
            // Choosing an experiment may change the detector's mode and with it the crossings, so
            // the results are read after the analysis has come to rest.
            QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
            QStringList arguments = {"analyze", recording, "--exclude", "1"};
            arguments << c.arguments;
            if (c.index == 3) {
                arguments << "--spokes"
                          << "8";
            }
            // Taken from the engine and not from the case, so the command line analyses in the
            // mode the window really has.
            if (program.engine.PendulumMode()) {
                arguments << "--pendulum";
            }
            QProcess cli;
            // The path of the command-line program is a macro set by the build.
            cli.start(QStringLiteral(SONOTIME_CLI), arguments);
            // False both when the program could not be started and when it takes longer than 30
            // seconds.
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(cli.exitCode(), 0);
            const QString fromCli = QString::fromUtf8(cli.readAllStandardOutput());
            QCOMPARE(QString::fromStdString(
                         BuildExperimentResultsTable(panel.Results(), TableFormat::Tsv)),
                     fromCli);
            // Equal texts prove little if both say that there is too little data, so at most one
            // such entry is accepted.
            QVERIFY2(fromCli.count(QStringLiteral("not enough")) < 2, qPrintable(fromCli));
        }
        // Choosing the pendulum turned pendulum mode on, as a pendulum is timed.
        QVERIFY(program.engine.PendulumMode());
    }

    // What cannot be opened as a recording says why and changes nothing.
    void RecordingsThatCannotBeOpened() {
        QTemporaryDir folder;
        const QString slow = folder.filePath("slow.wav");
        // A recording at 500 Hz: the refusal is expected to name this rate.
        QCOMPARE(QString::fromStdString(WriteGateRecording(slow.toStdString(), 2000, 500)),
                 QString());
        RunningProgram program;
        // TryOpenDocument returns the reason as text and an empty string on success, so no message
        // box has to be watched.
        QCOMPARE(program.Window().TryOpenDocument(slow).contains("500"), true);
        QVERIFY(!program.Window().Session().Analysis().ShowsRun());
        program.Trigger(Start);
        const QString recording = folder.filePath("gate.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 4410)),
                 QString());
        // This recording is an ordinary one at the usual rate; it is the measurement in progress
        // that stands in the way.
        QVERIFY(program.Window().TryOpenDocument(recording).startsWith("Please stop"));
        QVERIFY(!program.Window().Session().Analysis().ShowsRun());
    }

    // A recording can also be the source of a live run. Its end has to bring the window back to
    // idle as Stop does, with the data kept.
    void RecordingThatEndsReturnsToIdle() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("gate.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 22050)),
                 QString());
        RunningProgram program(recording.toStdString());
        program.Trigger(Start);
        QVERIFY(program.Running());
        // Of the path given as source, the status bar shows the file name alone.
        QCOMPARE(program.Window().statusBar()->findChild<QLabel*>("runText")->text(),
                 QStringLiteral("gate.wav \u00B7 44100 Hz \u00B7 raw"));
        // The capture thread ends the run; the window hears of it a moment later and says why.
        QTRY_VERIFY_WITH_TIMEOUT(!program.Running() && program.Action(Start).isEnabled() &&
                                     program.Window().StatusNote().contains("ended"),
                                 10000);
        QVERIFY(!program.Action(Stop).isEnabled());
        // The end of the recording is told in the status note, not in a message box.
        QVERIFY(messages.isEmpty());
        QVERIFY(program.Action(EditCopy).isEnabled());
    }

    // Two gates on a recording whose channels carry the same gate: every entry at A pairs with
    // the one at B at the same instant, and Copy takes the gates table.
    void TwoGatesFromAStereoRecordingCopyTheGatesTable() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("gate.wav");
        // 66150 frames at 22050 Hz are three seconds, so several passages are paired.
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 66150, 22050)),
                 QString());
        RunningProgram program(recording.toStdString());
        // Set before Start, so the run begins with both gates.
        ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = true; });
        program.Trigger(ViewLevelCrossing);  // with all three columns
        program.Trigger(Start);
        QVERIFY(program.Running());
        QVERIFY(program.Window().statusBar()->findChild<QLabel*>("runText")->text().endsWith(
            QStringLiteral("\u00B7 two gates")));
        // The run ends by itself with the recording; the table is then complete and no longer
        // changes.
        QTRY_VERIFY_WITH_TIMEOUT(!program.Running(), 10000);
        QGuiApplication::clipboard()->clear();
        program.Trigger(EditCopy);
        const QStringList lines =
            QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines[0], QStringLiteral("N\ttA\ttB\ttAB\tvA\tvB\tvAB\ta\tdirection"));
        // The first piece is the header and the last is the end of the text, so more than three
        // pieces mean at least two rows.
        QVERIFY2(lines.size() > 3, qPrintable(lines.join('|')));
        // Starts after the header and stops before the last piece: with five pieces the rows are
        // 1, 2 and 3.
        for (int i = 1; i + 1 < lines.size(); ++i) {
            const QStringList cells = lines[i].split('\t');
            QCOMPARE(cells.size(), 9);
            // Compared as text: the same instant in both channels must give the same digits.
            QCOMPARE(cells[1], cells[2]);
            // The time between the gates is zero. Its first and last digits are checked, which
            // leaves the decimal separator open.
            QVERIFY2(cells[3].startsWith(QStringLiteral("0")) &&
                         cells[3].endsWith(QStringLiteral("0000")),
                     qPrintable(lines[i]));
            QCOMPARE(cells[8], QStringLiteral("A to B"));
        }
    }

    // Two gates need both channels: a mono recording is refused with a message naming it, and
    // nothing starts.
    void TwoGatesRefuseAMonoRecording() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("mono.wav");
        {
            // A 16-bit mono WAV of a tenth of a second of silence.
            const quint32 rate = 44100, frames = 4410, dataBytes = frames * 2;
            QByteArray wav;
            // A QDataStream writes big-endian numbers unless told otherwise, while a RIFF file
            // holds them little-endian.
            QDataStream out(&wav, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            // writeRawData puts out the bare characters; the << operator would put a length before
            // them and spoil the header.
            out.writeRawData("RIFF", 4);
            // The RIFF size counts what follows it: 36 bytes of header and 8820 of sound make
            // 8856.
            out << quint32(36 + dataBytes);
            out.writeRawData("WAVEfmt ", 8);
            // The format block in its fixed order: its length 16, PCM, one channel, the rate,
            // 88200 bytes a second, 2 bytes a frame and 16 bits a sample.
            out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2)
                << quint16(2) << quint16(16);
            out.writeRawData("data", 4);
            out << dataBytes;
            // The samples are appended to the array directly, behind the header; the stream is not
            // used after this.
            wav.append(QByteArray(static_cast<int>(dataBytes), '\0'));
            QFile file(recording);
            // The file object ends with the braces, which flushes and closes the file before the
            // program reads it.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size());
        }
        RunningProgram program(recording.toStdString());
        ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = true; });
        program.Trigger(Start);
        QVERIFY(!program.Running());
        QCOMPARE(messages.size(), 1);
        // The message has to say what is needed, which file was meant and what was found in it.
        QVERIFY2(messages[0].contains("two gates need a stereo input") &&
                     messages[0].contains(recording) && messages[0].contains("one channel"),
                 qPrintable(messages[0]));
    }

    // With the amplitude inverted the blocked beam lowers the gate's signal: the automatic
    // threshold says so and points to "Invert amplitude", and changes nothing else.
    void AutoThresholdPointsToInvertWhenTheBeamLowersTheSignal() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("gate.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 66150, 22050)),
                 QString());
        RunningProgram program(recording.toStdString());
        program.Trigger(InvertAmplitude);
        program.Trigger(Start);
        // Waits for the end of the recording, so the threshold is derived from a signal that no
        // longer grows.
        QTRY_VERIFY_WITH_TIMEOUT(!program.Running(), 15000);
        program.Trigger(command::AutoThreshold);
        const QString note = program.Window().StatusNote();
        // Inverted, the signal lies below zero, so the proposed threshold is negative; the note
        // has to name the command that turns it round.
        QVERIFY2(note.startsWith("Threshold -0.") && note.contains("\"Invert amplitude\""),
                 qPrintable(note));
        // The command is merely suggested: the inversion itself is left to the user.
        QVERIFY(program.Action(InvertAmplitude).isChecked());
    }

    // F1 opens the guide; every picture it names is bundled and loads, and none is wider than
    // the window shows.
    void HelpShowsTheGuideWithItsPictures() {
        RunningProgram program;
        MainWindow& window = program.Window();
        window.activateWindow();
        // Key events reach a shortcut only in the active window, so F1 is sent once the window has
        // become that.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The help window is made at the first request, not at start-up.
        QVERIFY(window.Help() == nullptr);
        QTest::keyClick(&window, Qt::Key_F1);
        HelpWindow* help = window.Help();
        QVERIFY(help != nullptr && help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("Sonotime Help"));
        QTextBrowser& browser = help->Browser();
        const QString text = browser.toPlainText();
        for (const char* heading :
             {"Connecting a light gate", "Why sound card inputs block DC",
              "Threshold and hysteresis", "Pendulum mode", "Triggered start", "Two gates",
              "Copying to a spreadsheet", "The command-line tool"}) {
            QVERIFY2(text.contains(QLatin1String(heading)), heading);
        }
        int pictures = 0;
        // The pictures are found by walking through the text: blocks first, then the fragments
        // within each.
        for (QTextBlock block = browser.document()->begin(); block.isValid();
             block = block.next()) {
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                // A picture is a single character with an image format; for ordinary text the
                // conversion gives an invalid format, which is skipped.
                const QTextImageFormat format = part.fragment().charFormat().toImageFormat();
                if (!format.isValid()) {
                    continue;
                }
                ++pictures;
                // Asks the browser as it does itself when it shows the page, so the name is
                // resolved in the same way; the bytes are then decoded to see that they are a
                // picture.
                const QVariant data =
                    browser.loadResource(QTextDocument::ImageResource, QUrl(format.name()));
                QVERIFY2(data.isValid() && !QImage::fromData(data.toByteArray()).isNull(),
                         qPrintable(format.name()));
                // The width the guide gives the picture on the page, not the number of pixels in
                // its file.
                QVERIFY2(format.width() <= 720, qPrintable(format.name()));
            }
        }
        // Shows that the loop really met the pictures; the number has to follow when the guide
        // gains or loses one.
        QCOMPARE(pictures, 5);

        // Chosen again, the same window comes back.
        help->hide();
        program.Trigger(HelpGuide);
        // The same pointer: the hidden window is shown again instead of making another.
        QCOMPARE(window.Help(), help);
        QVERIFY(help->isVisible());
    }

    // What the window was left with comes back at the next start: the settings, the experiment,
    // the display and its columns, the toolbar, the status bar and the panels. Each is written
    // as it changes, so a program that ends without closing its window (a crash) keeps them.
    void SettingsSurviveARestart() {
        // Both are declared outside the first program's braces, because they are compared after
        // that program is gone.
        RunSettings chosen;
        ExperimentSetup experiment;
        {
            RunningProgram program;
            MainWindow& window = program.Window();
            // Starts from the window's present settings, so the fields not set below keep their
            // proper values.
            chosen = window.Session().Settings();
            chosen.decimation = 10;
            chosen.averages = 3;
            chosen.processingMode = ProcessingMode::Average;
            // With its thirteen decimals this value would not compare equal if it were stored
            // rounded.
            chosen.threshold = 0.1093994140625;
            chosen.hysteresis = 0.02;
            chosen.flagLength = 0.05;
            chosen.invert = true;
            // One gate, for the pendulum below (two gates measure the Two gates experiment
            // alone); gate B's band and distance are kept all the same.
            chosen.twoGates = false;
            chosen.gateDistance = 0.75;
            chosen.thresholdB = 0.3;
            chosen.hysteresisB = 0.04;
            ChangeSettings(window, [&](RunSettings& settings) { settings = chosen; });
            auto* kind = window.Results().findChild<QComboBox*>("experiment");
            kind->setCurrentIndex(1);  // Pendulum, which also turns pendulum mode on
            window.Results().findChild<QDoubleSpinBox*>("pendulumLength")->setValue(0.5);
            // Read back, since choosing the pendulum changed the settings after they were applied.
            chosen = window.Session().Settings();
            QVERIFY(chosen.pendulum);
            experiment = window.Results().Setup();
            QCOMPARE(experiment.experiment, Experiment::Pendulum);
            // The table first comes with three columns, and the next command takes the object
            // speed off again. The toolbar and the status bar are shown at first, so one trigger
            // hides each.
            program.Trigger(ViewLevelCrossing);
            program.Trigger(ObjectSpeed);
            program.Trigger(ViewToolbar);
            program.Trigger(ViewStatusBar);
            window.RunPanel().hide();
            // The window starts maximised; it has to be normal before a geometry of its own can be
            // given and kept.
            window.showNormal();
            window.setGeometry(QRect(120, 90, 900, 640));
            // The panels and the place are written once the layout has come to rest.
            QTRY_VERIFY_WITH_TIMEOUT(KeptSettings().Window().state == window.saveState() &&
                                         KeptSettings().Window().geometry == window.saveGeometry(),
                                     5000);
        }
        // Keeps the profile: a fresh start would forget what the first program has just written.
        RunningProgram again("demo", false);
        MainWindow& window = again.Window();
        RunSettings restored = window.Session().Settings();
        QCOMPARE(restored, chosen);
        QCOMPARE(window.Results().Setup(), experiment);
        // Checked besides the setup, because the list the user sees could differ from the values
        // behind it.
        QCOMPARE(window.Results().findChild<QComboBox*>("experiment")->currentIndex(), 1);
        const ViewState& view = window.View().State();
        QCOMPARE(view.displayMode, DisplayMode::LevelCrossing);
        // Two columns on and one off tell a restored choice from the defaults as well as from the
        // full table.
        QVERIFY(view.showTimeInstants && view.showTimeDifferences && !view.showObjectSpeed);
        QVERIFY(again.Action(ObjectSpeed).isEnabled() && !again.Action(ObjectSpeed).isChecked());
        QVERIFY(window.Toolbar().isHidden());
        QVERIFY(window.statusBar()->isHidden());
        QVERIFY(window.RunPanel().isHidden());
        QVERIFY(!window.Results().isHidden());
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
        QCOMPARE(window.geometry(), QRect(120, 90, 900, 640));
    }

    // The settings file is the user's to edit: a value out of range or of the wrong kind is
    // left out and its default stays; the values that are right are taken.
    void HostileSettingsFileStartsWithTheDefaults() {
        // Clears the profile first, so the values written below are the only ones the program
        // finds.
        KeptSettings::Forget();
        {
            QSettings file(QString::fromLatin1(RecentFileList::Organisation),
                           QString::fromLatin1(RecentFileList::Application));
            file.beginGroup("Options");
            file.setValue("Threshold", 1e9);
            file.setValue("Decimation", "forty");
            file.setValue("Averages", "2.5");
            file.setValue("SampleRate", 48000);  // no sound card is asked for it
            // Converts to a number without an error, yet compares false with every limit, so it
            // has to be turned away on its own account.
            file.setValue("FlagLength", "nan");
            file.setValue("Mode", "loud");
            // QVariant's own conversion takes a string such as "yes" for true; here such a string
            // counts as the wrong kind, and the default stays.
            file.setValue("TwoGates", "yes");
            file.setValue("Hysteresis", 0.02);  // right: taken
            file.setValue("Pendulum", true);    // right: taken
            file.endGroup();
            file.beginGroup("Experiment");
            file.setValue("Experiment", "rocket");
            file.setValue("PendulumLength", -1);
            file.setValue("Spokes", 100000);
            file.setValue("StripeSpacingUncertainty", -0.5);
            file.endGroup();
            file.beginGroup("View");
            file.setValue("Display", 7);
            file.setValue("TimeInstants", "maybe");
            file.endGroup();
            file.beginGroup("Window");
            file.setValue("Geometry", "not a geometry");
            file.setValue("State", QByteArray::fromHex("000000ff00000000fd0badc0ffee"));
            file.setValue("StatusBar", 3);
            file.endGroup();
        }
        RunningProgram program("demo", false);
        MainWindow& window = program.Window();
        // The defaults with the two right values put in. Comparing the complete settings also
        // shows that a bad entry does not spoil its neighbours.
        RunSettings expected = RunSettings::Defaults();
        expected.hysteresis = 0.02;
        expected.pendulum = true;
        QCOMPARE(window.Session().Settings(), expected);
        QCOMPARE(window.Results().Setup(), ExperimentSetup{});
        QCOMPARE(window.View().State(), ViewState{});
        // With a geometry that cannot be restored, the window comes up maximised as on a fresh
        // profile.
        QVERIFY(window.isVisible() && (window.windowState() & Qt::WindowMaximized));
        QVERIFY(!window.Toolbar().isHidden() && !window.statusBar()->isHidden());
        // The bad entries are passed over silently.
        QVERIFY(messages.isEmpty());
    }

    // On a fresh profile no column is chosen; the first View > Level crossing shows the table
    // with all three rather than an empty display.
    void FirstLevelCrossingShowsATable() {
        RunningProgram program;
        // On and off again: the column has been touched, but none is chosen when the table is
        // first shown.
        program.Trigger(TimeInstants);
        program.Trigger(TimeInstants);
        program.Trigger(ViewLevelCrossing);
        for (const int id : {TimeInstants, TimeDifferences, ObjectSpeed}) {
            QVERIFY(program.Action(id).isChecked());
        }
        // A column the user then turns off stays off.
        program.Trigger(ObjectSpeed);
        // Leaves the table and returns to it, which must not bring back the full set of columns
        // once some are chosen.
        program.Trigger(ViewChart);
        program.Trigger(ViewLevelCrossing);
        QVERIFY(!program.Action(ObjectSpeed).isChecked());
    }

    // The options dialog shows the settings of the run shown: a 48 kHz recording's rate as it
    // is, and OK without a change changes nothing (no analysis again, nothing to undo).
    void OptionsShowTheShownRunsRate() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("lesson.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 96000, 48000)),
                 QString());
        RunningProgram program;
        MainWindow& window = program.Window();
        QCOMPARE(window.TryOpenDocument(recording), QString());
        // The run's number is above 0 once the opened recording is shown.
        QTRY_VERIFY_WITH_TIMEOUT(window.Session().ShownRun() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
        const RunSettings before = window.Session().Settings();
        // Filled in by the lambda while the dialog is open, and compared after the command has
        // returned.
        QString rate, frequency;
        // Queued before the command is triggered, because the modal dialog keeps Trigger() from
        // returning; the timer then fires in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            rate = dialog->findChild<QComboBox*>("rateList")->currentText();
            frequency = dialog->findChild<QLineEdit*>("frequencyEdit")->text();
            // The same as pressing OK, with the fields left as they were.
            dialog->accept();
        });
        program.Trigger(Options);
        QCOMPARE(rate, QStringLiteral("48000"));
        QCOMPARE(frequency, QStringLiteral("1090.0"));
        QCOMPARE(window.Session().Settings(), before);
        // Accepting unchanged values must not leave an undo step.
        QVERIFY(!window.UndoStack().canUndo());
    }

    // Every section of the guide is in its contents, and a click on a contents link scrolls the
    // guide to that section.
    void HelpContentsLinksJumpToTheirSections() {
        RunningProgram program;
        program.Trigger(HelpGuide);
        HelpWindow* help = program.Window().Help();
        QVERIFY(help != nullptr && QTest::qWaitForWindowExposed(help));
        QTextBrowser& browser = help->Browser();
        QTextDocument& guide = *browser.document();
        // Keyed by the link's target. The position is that of the first place it appears, which is
        // the entry in the contents.
        QMap<QString, int> links;  // the link, and where its text is
        QMap<QString, QTextBlock> sections;
        for (QTextBlock block = guide.begin(); block.isValid(); block = block.next()) {
            // Headings of level 2 are the guide's sections; other levels are not expected in the
            // contents.
            if (block.blockFormat().headingLevel() == 2) {
                sections.insert(block.text(), block);
            }
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                const QString href = part.fragment().charFormat().anchorHref();
                // A leading # marks a jump within the guide. Later links to the same section are
                // passed over, so the entry in the contents is the one that is clicked.
                if (href.startsWith('#') && !links.contains(href)) {
                    links.insert(href, part.fragment().position());
                }
            }
        }
        QVERIFY(sections.size() >= 20);
        // As many different targets as sections; the loop below shows that each section has one of
        // its own.
        QCOMPARE(links.size(), sections.size());
        for (const char* needed :
             {"Opening a recording", "Two gates", "Runs and saving them", "Experiments",
              "Exporting to a spreadsheet file", "The sound card's clock", "Settings that stay"}) {
            QVERIFY2(sections.contains(QLatin1String(needed)), needed);
        }
        for (const auto& [title, heading] : sections.asKeyValueRange()) {
            const auto link = std::find_if(links.keyValueBegin(), links.keyValueEnd(), [&](auto l) {
                QTextCursor target(&guide);
                // At the start of a block, charFormat() gives the format of the character that
                // follows, here the first of the heading, which carries the anchor names.
                target.setPosition(heading.position());
                // The link has a # before the anchor's name, so "#gates" is compared as "gates".
                return target.charFormat().anchorNames().contains(l.first.mid(1));
            });
            QVERIFY2(link != links.keyValueEnd(), qPrintable(title + " has no contents link"));
            // Back to the top, where the contents are. This has to come before cursorRect(), whose
            // result depends on the scroll position.
            browser.verticalScrollBar()->setValue(0);
            QTextCursor text(&guide);
            // One character into the link's text, so the click falls on the link and not on its
            // edge.
            text.setPosition(link->second + 1);
            // The viewport receives a text browser's mouse events, and cursorRect() is given in
            // its coordinates.
            QTest::mouseClick(browser.viewport(), Qt::LeftButton, {},
                              browser.cursorRect(text).center());
            QTextCursor target(&guide);
            target.setPosition(heading.position());
            // The heading need not be at the top; it has to lie within the part of the guide that
            // is visible.
            QVERIFY2(browser.viewport()->rect().contains(browser.cursorRect(target)),
                     qPrintable(title + " is not shown after its link"));
        }
    }

    // Keys reach a command only while it is enabled; the keys without a command do nothing.
    // The chart of an opened recording zooms and moves over the whole of it: "Whole run" spans
    // its sound, + zooms about the middle, Right moves it later and a drag earlier, "Follow live"
    // returns to the engine's window, and a new run follows its values live.
    void TheChartZoomsAndPansOverTheWholeRun() {
        QTemporaryDir folder;
        const QString recording = folder.filePath("ten-seconds.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(recording.toStdString(), 441000)),
                 QString());
        RunningProgram program;
        MainWindow& window = program.Window();
        fileToOpen = recording;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
        SonotimeView& view = window.View();
        // repaint() draws at once, while update() would wait for the event loop, so the span read
        // afterwards is that of the present state.
        const auto shown = [&view] {
            view.repaint();
            return view.ChartShown().span;
        };
        // The span while following: the latest part of the ten seconds. It is kept to compare with
        // after the return from zooming.
        const TimeSpan following = shown();
        QVERIFY(following.Length() > 0.5 && following.end > 9.9);

        program.Trigger(ChartWholeRun);
        const TimeSpan whole = shown();
        QVERIFY(whole.start < 0.001 && whole.end > 9.99);
        // Brings the check marks up to date at once instead of waiting for the window to do so.
        window.UpdateCommandStates();
        QVERIFY(program.Action(ChartWholeRun).isChecked());
        QVERIFY(!program.Action(ChartFollowLive).isChecked());

        QTest::keyClick(&view, Qt::Key_Plus);
        const TimeSpan zoomed = shown();
        // A zoom step divides the length and keeps the middle: with a factor of 2, a span from 0
        // to 10 s would become 2.5 to 7.5 s.
        QCOMPARE(zoomed.Length(), whole.Length() / ChartZoom::StepFactor);
        QCOMPARE((zoomed.start + zoomed.end) / 2, (whole.start + whole.end) / 2);
        QTest::keyClick(&view, Qt::Key_Right);
        const TimeSpan panned = shown();
        // The step is a fraction of the span shown, so it becomes shorter in time as the chart is
        // zoomed in.
        QCOMPARE(panned.start, zoomed.start + zoomed.Length() * ChartZoom::PanFraction);
        // Dragging the signal 100 pixels to the right shows what lay 100 pixels to the left.
        const Rect area = view.ChartShown().area;
        // The middle of the plotting area, not of the widget, whose margins do not take part in
        // the time scale.
        const QPoint middle((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        // Sends one mouse event directly to the view. Qt expects a move to name no button of its
        // own; what is held down goes into buttons, which is empty on release.
        const auto mouse = [&view](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
        };
        mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton);
        mouse(QEvent::MouseMove, middle + QPoint(100, 0), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, middle + QPoint(100, 0), Qt::NoButton);
        const TimeSpan dragged = shown();
        // A drag moves the span by the same share of its length: 100 pixels in an area 500 wide
        // move a span of 5 s by 1 s.
        QVERIFY(qAbs(panned.start - dragged.start - panned.Length() * 100 / area.Width()) < 1e-9);
        // Ctrl+wheel zooms in about the pointer, which keeps its instant.
        const double atMiddle =
            dragged.start + dragged.Length() * (middle.x() - area.left) / area.Width();
        // An angle of 120 is one notch of an ordinary wheel, turned away from the user.
        QWheelEvent wheel(QPointF(middle), view.mapToGlobal(QPointF(middle)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&view, &wheel);
        const TimeSpan wheeled = shown();
        QVERIFY(qAbs(wheeled.Length() - dragged.Length() / ChartZoom::StepFactor) < 1e-9);
        // The instant under the pointer is worked out from the new span by the same proportion as
        // atMiddle was from the old one; zooming must leave it unchanged.
        QVERIFY(qAbs(wheeled.start + wheeled.Length() * (middle.x() - area.left) / area.Width() -
                     atMiddle) < 1e-9);

        program.Trigger(ChartFollowLive);
        QCOMPARE(shown(), following);

        // Back to the whole run first, so the start below has something to change.
        program.Trigger(ChartWholeRun);
        window.Session().StartMeasurement(false);
        QCOMPARE(view.State().chartSpan, ChartSpan::FollowLive);
        window.Session().StopMeasurement();
    }

    // Copy by Ctrl+C without data, by Ctrl+Insert with data, and a few keys that must have no
    // visible effect.
    void KeysFollowTheRules() {
        RunningProgram program;
        MainWindow& window = program.Window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QGuiApplication::clipboard()->setText("untouched");
        // Nothing has been measured, so Copy is disabled and the text put on the clipboard has to
        // stay.
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

        program.Trigger(Start);
        QTRY_VERIFY_WITH_TIMEOUT(program.Action(EditCopy).isEnabled(), 5000);
        program.Trigger(Stop);
        // The second shortcut for Copy, tried after Stop because the data stays available then.
        QTest::keyClick(&window, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text() != QStringLiteral("untouched"));

        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Z, Qt::ControlModifier},
                                             {Qt::Key_V, Qt::ControlModifier},
                                             {Qt::Key_F6, Qt::NoModifier},
                                             {Qt::Key_F6, Qt::ShiftModifier}}) {
            QTest::keyClick(&window, key, modifiers);
        }
        // None of these keys may raise a message or close the window.
        QVERIFY(messages.isEmpty());
        QVERIFY(window.isVisible());
    }
};

}  // namespace

// The test class is in an unnamed namespace, so other source files get it through this function,
// as a plain QObject that the caller owns.
std::unique_ptr<QObject> MakeMainWindowTest() {
    return std::make_unique<MainWindowTest>();
}

}  // namespace sonotime::testing

#include "MainWindowTest.moc"
