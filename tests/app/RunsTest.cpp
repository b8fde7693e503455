#include <signal.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "../RunSoundBlob.h"
#include "AppTestSuites.h"
#include "CaptureLoss.h"
#include "CommandIds.h"
#include "CrossingSnapshot.h"
#include "CrossingTables.h"
#include "DocumentFile.h"
#include "GatePairing.h"
#include "GateRecording.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "MeasurementSession.h"
#include "RecordingStream.h"
#include "RunExport.h"
#include "RunList.h"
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

struct Program {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};

    explicit Program(const QString& document = {}, const std::string& source = "demo") {
        CommandLine commandLine;
        commandLine.source = source;
        commandLine.document = document;
        QString error;
        // A fresh profile for every window: nothing one test leaves is another's start.
        KeptSettings::Forget();
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    ~Program() { Window().Session().StopMeasurement(); }

    MainWindow& Window() { return *app.MainFrame(); }
    void Trigger(int id) { Window().Action(id)->trigger(); }
    const RunList& Runs() { return Window().Document().Runs(); }
    QStringList Listed() {
        QStringList lines;
        QListWidget& list = Window().RunPanel().List();
        for (int i = 0; i < list.count(); ++i) {
            lines << list.item(i)->text();
        }
        return lines;
    }
    int Passages() {
        auto lock = engine.Lock();
        return engine.risingCount;
    }
    // Every run read from a document had its sound checked to the end (in the background):
    // whole, or marked damaged.
    bool SoundsChecked() {
        return std::ranges::all_of(Runs().Runs(),
                                   [](const KeptRun& each) { return each.run.sound.checked; });
    }
    // A run of the simulated gate with at least one passage in it.
    bool MeasureRun(int id = Start, int passages = 1) {
        Trigger(id);
        const bool passed = QTest::qWaitFor([&] { return Passages() >= passages; }, 10000);
        Trigger(Stop);
        return passed;
    }
};

// Files of the process can grow to `bytes` at most while it lives: a disk that is nearly full.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before);
        handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before{};
    void (*handler)(int) = nullptr;
};

// The bytes of every cell, so that two tables are equal only when each time is the same double.
QByteArray Bytes(const std::vector<double>& values) {
    return QByteArray(reinterpret_cast<const char*>(values.data()),
                      static_cast<qsizetype>(values.size() * sizeof(double)));
}

void CompareTables(const CrossingTables& a, const CrossingTables& b) {
    QCOMPARE(Bytes(a.entryTimes), Bytes(b.entryTimes));
    QCOMPARE(Bytes(a.intervals), Bytes(b.intervals));
    QCOMPARE(Bytes(a.exitTimes), Bytes(b.exitTimes));
    QCOMPARE(Bytes(a.speeds), Bytes(b.speeds));
    QCOMPARE(a.pendulumMode, b.pendulumMode);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The run's sound analysed as `sonotime-cli analyze` analyses a recording.
CrossingTables AnalyseSound(const QString& path, const RunSettings& runSettings) {
    MeasurementEngine engine(1000);
    AcquisitionSettings settings;
    runSettings.ApplyTo(settings, engine);
    SoundFileReader reader;
    if (!reader.Open(path.toStdString())) {
        qWarning("%s: %s", qPrintable(path), reader.Error().c_str());
        return {};
    }
    settings.sampleRate = reader.SampleRate();
    MeasurementSession session(engine, settings);
    session.Start();
    StreamInBuffers(reader, session.Run().framesPerBuffer,
                    [&](std::span<const std::int16_t> frames) { session.ProcessBuffer(frames); });
    session.Stop();
    return CrossingTables::ReadFrom(engine);
}

// The crossing table `sonotime-cli analyze` prints for `sound` with `settings`, every setting
// given as an option.
QString AnalyzeTable(const QString& sound, const RunSettings& settings) {
    QStringList arguments{
        "analyze",       sound,
        "--table",       "crossings",
        "--mode",        QString::fromUtf8(ProcessingModeName(settings.processingMode)),
        "--decimation",  QString::number(settings.decimation),
        "--averages",    QString::number(settings.averages),
        "--threshold",   QString::number(settings.threshold, 'g', 17),
        "--hysteresis",  QString::number(settings.hysteresis, 'g', 17),
        "--flag-length", QString::number(settings.flagLength, 'g', 17),
        "--channel",     QString::fromUtf8(InputChannelName(settings.channel))};
    for (const auto& [on, flag] :
         {std::pair{settings.pendulum, "--pendulum"}, std::pair{settings.invert, "--invert"},
          std::pair{settings.triggered, "--triggered"}}) {
        if (on) {
            arguments << flag;
        }
    }
    QProcess cli;
    cli.start(QStringLiteral(SONOTIME_CLI), arguments);
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
        return QStringLiteral("analyze failed: ") + cli.readAllStandardError();
    }
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// The gates table `sonotime-cli analyze --gates 2` prints for `sound` with `settings`.
QString AnalyzeGatesTable(const QString& sound, const RunSettings& settings) {
    QProcess cli;
    cli.start(QStringLiteral(SONOTIME_CLI),
              {"analyze", sound, "--gates", "2", "--table", "gates", "--threshold",
               QString::number(settings.threshold, 'g', 17), "--hysteresis",
               QString::number(settings.hysteresis, 'g', 17), "--threshold-b",
               QString::number(settings.thresholdB, 'g', 17), "--hysteresis-b",
               QString::number(settings.hysteresisB, 'g', 17), "--flag-length",
               QString::number(settings.flagLength, 'g', 17), "--gate-distance",
               QString::number(settings.gateDistance, 'g', 17)});
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
        return QStringLiteral("analyze failed: ") + cli.readAllStandardError();
    }
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// The gates table the window shows.
QString ShownGatesTable(const SonotimeSession& session, MeasurementEngine& engine,
                        const AcquisitionSettings& settings) {
    const auto lock = engine.Lock();
    const GatePassages& passages = session.Passages();
    if (!passages.InUse()) {
        return QStringLiteral("one gate");
    }
    return QString::fromStdString(BuildGatesTableText(
        GatePairing::From({passages.Entries(GatePassages::A), passages.Exits(GatePassages::A)},
                          {passages.Entries(GatePassages::B), passages.Exits(GatePassages::B)},
                          engine.distance, settings.gateDistance),
        TableFormat::Tsv));
}

QString ShownTable(MeasurementEngine& engine) {
    return QString::fromStdString(
        BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Tsv));
}

// A recording at 11025 Hz of `passages` passages, one every 160 frames (14.5 ms), each blocking
// the beam for half of it; the signal is as far above the band when blocked as below when free.
QString WritePulses(const QString& path, int passages) {
    constexpr int Period = 160;
    SF_INFO info{};
    info.samplerate = 11025;  // a rate the window measures at, so that it can be replayed
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        return QString::fromUtf8(sf_strerror(nullptr));
    }
    std::vector<short> samples;
    for (int i = 0; i < (passages + 1) * Period; ++i) {
        const bool blocked = i >= Period && i % Period >= Period / 2;
        samples.push_back(blocked ? 11000 : -11000);
        samples.push_back(samples.back());
    }
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    const bool whole = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return whole ? QString() : QStringLiteral("short write");
}

class RunsTest : public QObject {
    Q_OBJECT

    QStringList messages;
    QString fileToOpen;
    QString fileToSave;
    QString soundToSave;
    QList<UserPrompts::SaveChoice> answers;  // to "Save changes to NAME?", in turn
    QStringList asked;
    QList<bool> yes;  // answers to the yes-or-no questions, in turn (No when none is left)
    QStringList questions;

  private Q_SLOTS:
    void init() {
        messages.clear();
        answers.clear();
        asked.clear();
        yes.clear();
        questions.clear();
        UserPrompts& prompts = UserPrompts::Current();
        prompts.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        prompts.chooseFileToOpen = [this](QWidget*, const QString&) { return fileToOpen; };
        prompts.chooseFileToSave = [this](QWidget*, const QString&) { return fileToSave; };
        prompts.chooseSoundToSave = [this](QWidget*, const QString&) { return soundToSave; };
        prompts.askToSaveChanges = [this](QWidget*, const QString& name) {
            asked << name;
            return answers.isEmpty() ? UserPrompts::SaveChoice::Discard : answers.takeFirst();
        };
        prompts.askYesNo = [this](QWidget*, const QString& question) {
            questions << question;
            return yes.isEmpty() ? false : yes.takeFirst();
        };
    }

    // Every start begins a run and keeps the one before; each is listed, can be shown in the
    // displays with its settings, and deleted with its sound.
    void RunsAreKeptListedShownAndDeleted() {
        Program program;
        QVERIFY(program.Runs().Empty());
        QVERIFY(program.MeasureRun(Start, 2));
        program.Trigger(PendulumMode);
        QVERIFY(program.MeasureRun());
        QVERIFY(program.MeasureRun(TriggeredStart));
        QCOMPARE(program.Window().windowTitle(), QStringLiteral("Untitled* - Sonotime"));

        const QStringList listed = program.Listed();
        QCOMPARE(listed.size(), 3);
        const QRegularExpression line(QStringLiteral(
            "^Run (\\d) \u00B7 \\d\\d:\\d\\d \u00B7 \\d+\\.\\d s \u00B7 (\\d+) passages?$"));
        for (int i = 0; i < 3; ++i) {
            const auto match = line.match(listed[i]);
            QVERIFY2(match.hasMatch(), qPrintable(listed[i]));
            QCOMPARE(match.captured(1).toInt(), i + 1);
            const KeptRun& run = program.Runs().Runs()[static_cast<std::size_t>(i)];
            QCOMPARE(match.captured(2).toInt(), static_cast<int>(run.run.tables.entryTimes.size()));
            QVERIFY(run.run.soundComplete);
            // The kept sound analysed again gives the times the run gave.
            const QString sound = QString::fromStdString(run.run.sound.file.string());
            QVERIFY(QFileInfo(sound).absolutePath().startsWith(
                QDir(qEnvironmentVariable("XDG_CACHE_HOME")).absolutePath()));
            CompareTables(AnalyseSound(sound, run.run.settings), run.run.tables);
        }
        QCOMPARE(program.Window().Session().ShownRun(), 3);
        QCOMPARE(program.Window().RunPanel().List().currentRow(), 2);

        // Choosing run 1 shows it everywhere, with its settings; Copy copies it.
        const KeptRun& first = program.Runs().Runs()[0];
        program.Window().RunPanel().List().setCurrentRow(0);
        QCOMPARE(program.Window().Session().ShownRun(), 1);
        CompareTables(CrossingTables::ReadFrom(program.engine), first.run.tables);
        QVERIFY(!program.Window().Action(PendulumMode)->isChecked());
        QVERIFY(!program.engine.triggeredMode);
        QGuiApplication::clipboard()->clear();
        program.Trigger(EditCopy);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(!copied.isEmpty());
        program.Window().RunPanel().List().setCurrentRow(2);
        QVERIFY(program.engine.triggeredMode);
        program.Trigger(EditCopy);
        QVERIFY(QGuiApplication::clipboard()->text() != copied);
        program.Window().RunPanel().List().setCurrentRow(1);
        QVERIFY(program.Window().Action(PendulumMode)->isChecked());

        // Deleting the shown run shows the last run left; undo brings it back with its tables
        // and sound, and its sound goes once no undo can bring it back.
        const QString secondSound =
            QString::fromStdString(program.Runs().Runs()[1].run.sound.file.string());
        const CrossingTables secondTables = program.Runs().Runs()[1].run.tables;
        QVERIFY(QFile::exists(secondSound));
        program.Trigger(DeleteRun);
        QCOMPARE(program.Listed().size(), 2);
        program.Window().UpdateCommandStates();
        program.Trigger(EditUndo);
        QCOMPARE(program.Listed().size(), 3);
        QCOMPARE(program.Window().Session().ShownRun(), 2);
        CompareTables(program.Runs().Runs()[1].run.tables, secondTables);
        CompareTables(CrossingTables::ReadFrom(program.engine), secondTables);
        program.Window().UpdateCommandStates();
        program.Trigger(EditRedo);
        QVERIFY(QFile::exists(secondSound));
        program.Window().UndoStack().clear();
        QVERIFY(!QFile::exists(secondSound));
        QCOMPARE(program.Listed().size(), 2);
        QVERIFY(program.Listed()[1].startsWith("Run 3 "));
        QCOMPARE(program.Window().Session().ShownRun(), 3);
        CompareTables(CrossingTables::ReadFrom(program.engine),
                      program.Runs().Runs()[1].run.tables);
        // The Delete key in the list deletes the chosen run as a step that undo takes back.
        QTest::keyClick(&program.Window().RunPanel().List(), Qt::Key_Delete);
        QCOMPARE(program.Listed().size(), 1);
        program.Window().UpdateCommandStates();
        program.Trigger(EditUndo);
        QCOMPARE(program.Listed().size(), 2);
        QVERIFY(program.Listed()[1].startsWith("Run 3 "));
        // A number is never given twice.
        QVERIFY(program.MeasureRun());
        QVERIFY(program.Listed()[2].startsWith("Run 4 "));
    }

    // The session measures, keeps and analyses runs again with no window at all, and says
    // what happened through its signals.
    void TheSessionRunsWithoutAWindow() {
        MeasurementEngine engine(1000);
        AcquisitionSettings settings;
        RunList runs;
        SonotimeSession session(engine, settings, "demo");
        session.SetRuns(&runs);
        QList<int> started;
        QList<int> ended;
        QList<int> reanalysed;
        connect(&session, &SonotimeSession::runStarted, this, [&](int run) { started << run; });
        connect(&session, &SonotimeSession::runEnded, this, [&](int run) { ended << run; });
        connect(&session, &SonotimeSession::runReanalysed, this,
                [&](int run) { reanalysed << run; });

        QVERIFY(session.StartMeasurement(false));
        QVERIFY(session.Running());
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto lock = engine.Lock();
                return engine.risingCount >= 2;
            },
            10000));
        session.StopMeasurement();
        QCOMPARE(started, QList<int>{1});
        QCOMPARE(ended, QList<int>{1});
        QCOMPARE(session.ShownRun(), 1);
        const KeptRun& run = *runs.Find(1);
        QVERIFY(!run.running && run.run.soundComplete);
        const QString sound = QString::fromStdString(run.run.sound.file.string());
        CompareTables(AnalyseSound(sound, run.run.settings), run.run.tables);

        // A change of the detector analyses the run again from its sound.
        session.TogglePendulumMode();
        QTRY_VERIFY_WITH_TIMEOUT(!session.Analysis().Busy(), 10000);
        QCOMPARE(reanalysed, QList<int>{1});
        const KeptRun& again = *runs.Find(1);
        QVERIFY(again.run.settings.pendulum);
        CompareTables(AnalyseSound(sound, again.run.settings), again.run.tables);
        QVERIFY(messages.isEmpty());
    }

    // File > Export... writes the shown run or every run in the format chosen; a file that cannot
    // be written is reported.
    void TheShownRunOrEveryRunIsExported() {
        Program program;
        program.Window().UpdateCommandStates();
        QVERIFY(!program.Window().Action(FileExport)->isEnabled());
        QVERIFY(program.MeasureRun(Start, 2));
        QVERIFY(program.MeasureRun());
        program.Window().UpdateCommandStates();
        QVERIFY(program.Window().Action(FileExport)->isEnabled());

        QTemporaryDir folder;
        UserPrompts::ExportRequest request{folder.filePath("shown.csv"),
                                           {false, ExportFormat::Csv}};
        bool offeredShown = false;
        UserPrompts::Current().chooseExport = [&](QWidget*, bool hasShownRun, const QString&) {
            offeredShown = hasShownRun;
            return request;
        };
        program.Trigger(FileExport);
        QVERIFY(offeredShown);
        const Run& shown = program.Runs().Runs().back().run;
        QCOMPARE(FileBytes(request.path),
                 QByteArray::fromStdString(BuildRunsText(std::span(&shown, 1), TableFormat::Csv)));

        request = {folder.filePath("all.tsv"), {true, ExportFormat::Tsv}};
        program.Trigger(FileExport);
        const std::vector<Run> all = program.Runs().FinishedRuns();
        QCOMPARE(all.size(), 2u);
        QCOMPARE(FileBytes(request.path),
                 QByteArray::fromStdString(BuildRunsText(all, TableFormat::Tsv)));

        request = {folder.filePath("no/such/folder/all.xlsx"), {true, ExportFormat::Xlsx}};
        program.Trigger(FileExport);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(
            messages[0].startsWith(QStringLiteral("Cannot export to \"%1\": ").arg(request.path)),
            qPrintable(messages[0]));
    }

    // The table scrolls through every passage of the shown run and follows the newest again at
    // its end; the scroll bar shows where it is.
    void TheTableScrollsThroughEveryPassage() {
        QTemporaryDir folder;
        const QString take = folder.filePath("pulses.wav");
        QCOMPARE(WritePulses(take, 400), QString());
        Program program;
        MainWindow& window = program.Window();
        window.resize(1000, 700);
        fileToOpen = take;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
        program.Trigger(ViewLevelCrossing);  // with all three columns
        SonotimeView& view = window.View();
        const auto paint = [&view] {
            view.repaint();
            view.repaint();  // after the scroll bar took its place
        };
        paint();
        const TableRows following = view.TableRowsShown();
        QCOMPARE(following.total, 400);
        QVERIFY(following.fitting > 5 && following.fitting < 400);
        QVERIFY(following.ShowsNewest());
        QVERIFY(view.TableScrollBar().isVisible());

        // The keys choose a passage (its row from 0), and the table follows the choice.
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(&view, key);
            paint();
            return std::pair(window.Session().ChosenPassage() - 1, view.TableRowsShown().first);
        };
        const int page = following.fitting - 1;
        QCOMPARE(press(Qt::Key_Home), std::pair(0, 0));
        QCOMPARE(view.TableScrollBar().value(), 0);
        QCOMPARE(press(Qt::Key_PageDown), std::pair(page, 0));
        QCOMPARE(press(Qt::Key_Down), std::pair(page + 1, 1));
        QCOMPARE(press(Qt::Key_Up), std::pair(page, 1));
        QCOMPARE(press(Qt::Key_PageUp), std::pair(0, 0));
        QWheelEvent down(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &down);
        paint();
        QCOMPARE(view.TableRowsShown().first, 6);
        QCOMPARE(view.State().tableFirstRow, 6);
        window.UpdateCommandStates();
        QVERIFY(!window.Action(FollowNewest)->isChecked());
        QCOMPARE(press(Qt::Key_End), std::pair(399, following.first));
        QCOMPARE(view.State().tableFirstRow, TableRows::FollowNewest);
        QCOMPARE(press(Qt::Key_Escape), std::pair(-1, following.first));

        view.TableScrollBar().setValue(10);
        paint();
        QCOMPARE(view.TableRowsShown().first, 10);
        program.Trigger(FollowNewest);
        paint();
        QVERIFY(view.TableRowsShown().ShowsNewest());
    }

    // A change of a finished run's settings analyses it again; undo puts the settings and the
    // tables back bit for bit, redo does the change again. Opening a document clears the steps.
    void AChangeOfAShownRunsSettingsCanBeUndone() {
        QTemporaryDir folder;
        const QString take = folder.filePath("pulses.wav");
        QCOMPARE(WritePulses(take, 40), QString());
        Program program;
        MainWindow& window = program.Window();
        fileToOpen = take;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
        const auto tables = [&] { return program.Runs().Runs().back().run.tables; };
        const auto settle = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
            window.UpdateCommandStates();
        };
        const CrossingTables opened = tables();
        window.UpdateCommandStates();
        QVERIFY(!window.Action(EditUndo)->isEnabled());

        program.Trigger(InvertAmplitude);
        settle();
        const CrossingTables inverted = tables();
        QVERIFY(inverted.entryTimes != opened.entryTimes);
        QVERIFY(window.Action(EditUndo)->isEnabled());
        program.Trigger(PendulumMode);
        settle();
        QVERIFY(tables().pendulumMode);

        program.Trigger(EditUndo);
        settle();
        CompareTables(tables(), inverted);
        program.Trigger(EditUndo);
        settle();
        CompareTables(tables(), opened);
        QVERIFY(program.settings.amplitudeSign.load() > 0);
        program.Trigger(EditRedo);
        settle();
        CompareTables(tables(), inverted);

        const QString saved = folder.filePath("lesson.sonotime");
        QCOMPARE(window.Document().OnSaveDocument(saved), QString());
        fileToOpen = saved;
        program.Trigger(FileOpen);
        QCOMPARE(window.UndoStack().count(), 0);
        program.Trigger(PendulumMode);
        settle();
        QCOMPARE(window.UndoStack().count(), 1);
        program.Trigger(FileNew);
        QCOMPARE(window.UndoStack().count(), 0);
    }

    void ClearDataWhileRunningStartsTheNextRun() {
        Program program;
        program.Trigger(Start);
        QVERIFY(QTest::qWaitFor([&] { return program.Passages() >= 1; }, 10000));
        program.Trigger(ClearData);
        QVERIFY(program.settings.running.load());
        QCOMPARE(program.Runs().Runs().size(), std::size_t{2});
        const KeptRun& ended = program.Runs().Runs()[0];
        QVERIFY(!ended.running && !ended.run.tables.entryTimes.empty());
        QVERIFY(program.Runs().Runs()[1].running);
        QCOMPARE(program.Runs().Runs()[1].run.settings, ended.run.settings);
        QVERIFY(!program.Window().RunPanel().List().isEnabled());
        program.Trigger(Stop);
        QVERIFY(program.Window().RunPanel().List().isEnabled());
    }

    // Save writes every run; Open in another program gives them back, tables byte for byte,
    // and shows the last. The sound waits in the cache only while the program runs.
    void SaveAndOpenGiveEveryRunBack() {
        QTemporaryDir folder;
        const QString document = folder.filePath("lesson.sonotime");
        std::vector<Run> measured;
        QStringList soundFiles;
        {
            Program program;
            QVERIFY(program.MeasureRun());
            program.Trigger(InvertAmplitude);
            program.Trigger(InvertAmplitude);
            program.Trigger(PendulumMode);
            QVERIFY(program.MeasureRun());
            fileToSave = document;
            program.Trigger(FileSave);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QCOMPARE(program.Window().windowTitle(), QStringLiteral("lesson.sonotime - Sonotime"));
            measured = program.Runs().FinishedRuns();
            for (const Run& run : measured) {
                soundFiles << QString::fromStdString(run.sound.file.string());
            }
            QVERIFY(program.Window().close());
            QVERIFY(asked.isEmpty());  // saved: nothing to ask
        }
        for (const QString& file : soundFiles) {
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        }

        Program reopened(document);
        QCOMPARE(reopened.Window().windowTitle(), QStringLiteral("lesson.sonotime - Sonotime"));
        const std::vector<Run> read = reopened.Runs().FinishedRuns();
        QCOMPARE(read.size(), measured.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            CompareTables(read[i].tables, measured[i].tables);
            QCOMPARE(read[i].settings, measured[i].settings);
            QCOMPARE(read[i].number, measured[i].number);
            QCOMPARE(read[i].startTime, measured[i].startTime);
            QCOMPARE(read[i].lengthFrames, measured[i].lengthFrames);
            QCOMPARE(read[i].sound.frames, measured[i].sound.frames);
        }
        QCOMPARE(reopened.Window().Session().ShownRun(), measured.back().number);
        // The tables are shown at once; the sound is read for the chart on a thread of its own.
        CompareTables(CrossingTables::ReadFrom(reopened.engine), measured.back().tables);
        QVERIFY(reopened.Window().Action(PendulumMode)->isChecked());
        ShownRunAnalysis& reanalyser = reopened.Window().Session().Analysis();
        // The sound is checked to the end in the background before the chart reads it.
        QTRY_VERIFY_WITH_TIMEOUT(reopened.SoundsChecked(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        {
            auto lock = reopened.engine.Lock();
            QVERIFY(reopened.engine.fillCount > 0);  // the chart, from the sound
        }
        CompareTables(CrossingTables::ReadFrom(reopened.engine), measured.back().tables);
        QCOMPARE(reopened.Window().windowTitle(), QStringLiteral("lesson.sonotime - Sonotime"));

        // "Save recording as..." writes the shown run's channel; analysed, it gives its tables.
        for (const char* name : {"run.wav", "run.flac"}) {
            soundToSave = folder.filePath(name);
            reopened.Trigger(SaveRecording);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            SoundFileReader saved;
            QVERIFY(saved.Open(soundToSave.toStdString()));
            QCOMPARE(saved.Channels(), 1);
            QCOMPARE(saved.Frames(), measured.back().sound.frames);
            CompareTables(AnalyseSound(soundToSave, measured.back().settings),
                          measured.back().tables);
        }
        soundToSave = folder.filePath("run.mp3");
        reopened.Trigger(SaveRecording);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("run.mp3") && messages[0].contains(".wav nor .flac"),
                 qPrintable(messages[0]));
    }

    // A run of more passages than the window's tables hold: the window shows the newest of them
    // as it shows a live run, and saving the opened document again keeps every row.
    void ALongRunKeepsEveryPassageThroughOpenAndSave() {
        QTemporaryDir folder;
        const QString sound = folder.filePath("run.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(sound.toStdString(), 4410)), QString());
        Run run;
        run.number = 4;
        run.settings.sampleRate = 44100;
        run.lengthFrames = 4410;
        run.sound.file = sound.toStdString();
        constexpr int Rows = 900;
        constexpr int Ended = 899;  // the newest one is still in the beam
        for (int k = 0; k < Rows; ++k) {
            run.tables.entryTimes.push_back(0.5 * k);
            if (k > 0) {
                run.tables.intervals.push_back(0.5);
            }
            if (k < Ended) {
                run.tables.exitTimes.push_back(0.5 * k + 0.125);
                run.tables.speeds.push_back(k % 7 == 0 ? MeasurementEngine::NoValue : 0.4);
            }
        }
        const QString document = folder.filePath("long.sonotime");
        QCOMPARE(QString::fromStdString(DocumentFile::Save(document.toStdString(), {&run, 1})),
                 QString());

        const QString again = folder.filePath("again.sonotime");
        {
            Program program(document);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QCOMPARE(program.Window().Session().ShownRun(), 4);
            {
                auto lock = program.engine.Lock();
                QCOMPARE(program.engine.risingCount, MeasurementEngine::MaxCrossings);
                QCOMPARE(program.engine.fallingCount, MeasurementEngine::MaxCrossings - 1);
                QCOMPARE(program.engine.droppedPassages, Rows - MeasurementEngine::MaxCrossings);
                QCOMPARE(program.engine.risingTimes[0], run.tables.entryTimes[600]);
                QCOMPARE(program.engine.risingIntervals[298], 0.5);
                QCOMPARE(program.engine.fallingTimes[298], run.tables.exitTimes[898]);
            }
            QVERIFY2(program.Listed()[0].contains("900 passages"), qPrintable(program.Listed()[0]));
            fileToSave = again;
            program.Trigger(FileSaveAs);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        }
        const DocumentFile::Opened saved = DocumentFile::Open(again.toStdString());
        QCOMPARE(QString::fromStdString(saved.error), QString());
        QCOMPARE(saved.runs.size(), std::size_t{1});
        QCOMPARE(saved.runs[0].tables.entryTimes.size(), std::size_t{Rows});
        CompareTables(saved.runs[0].tables, run.tables);
    }

    // A recording of more passages than the window's tables hold becomes a run with every one
    // of them, and so does each analysis after a change of setting; the window shows the newest,
    // as it shows a live run.
    void ALongRecordingKeepsEveryPassageThroughEveryAnalysis() {
        QTemporaryDir folder;
        const QString take = folder.filePath("pulses.wav");
        constexpr int Passages = 450;
        QCOMPARE(WritePulses(take, Passages), QString());
        Program program;
        fileToOpen = take;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!program.Window().Session().Analysis().Busy(), 10000);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const auto shownIsNewestOf = [&](const CrossingTables& tables) {
            const auto lock = program.engine.Lock();
            const auto dropped = static_cast<std::size_t>(program.engine.droppedPassages);
            return program.engine.risingCount <= MeasurementEngine::MaxCrossings &&
                   dropped + program.engine.risingCount == tables.entryTimes.size() &&
                   program.engine.risingTimes[0] == tables.entryTimes[dropped];
        };
        const CrossingTables opened = program.Runs().Runs()[0].run.tables;
        QCOMPARE(static_cast<int>(opened.entryTimes.size()), Passages);
        QVERIFY(shownIsNewestOf(opened));

        program.Trigger(InvertAmplitude);  // the free stretches become the passages
        QTRY_VERIFY_WITH_TIMEOUT(!program.Window().Session().Analysis().Busy(), 10000);
        const CrossingTables inverted = program.Runs().Runs()[0].run.tables;
        QCOMPARE(static_cast<int>(inverted.entryTimes.size()), Passages - 1);
        QVERIFY(inverted.entryTimes != opened.entryTimes);
        QVERIFY(shownIsNewestOf(inverted));

        program.Trigger(InvertAmplitude);
        QTRY_VERIFY_WITH_TIMEOUT(!program.Window().Session().Analysis().Busy(), 10000);
        CompareTables(program.Runs().Runs()[0].run.tables, opened);
    }

    // A live run of more passages than the window's tables hold keeps every one of them, while
    // the window shows the newest, as it always has.
    void ALongLiveRunKeepsEveryPassage() {
        QTemporaryDir folder;
        const QString take = folder.filePath("pulses.wav");
        QCOMPARE(WritePulses(take, 400), QString());  // replayed in real time: 6 s
        Program program({}, take.toStdString());
        program.Trigger(Start);
        const bool passed = QTest::qWaitFor(
            [&] {
                auto lock = program.engine.Lock();
                return program.engine.droppedPassages + program.engine.risingCount >= 320;
            },
            20000);
        QVERIFY(passed);
        program.Trigger(Stop);
        const CrossingTables& kept = program.Runs().Runs()[0].run.tables;
        const int shownRows = CrossingSnapshot::Of(program.engine).rows;
        auto lock = program.engine.Lock();
        const auto dropped = static_cast<std::size_t>(program.engine.droppedPassages);
        QVERIFY(dropped > 0);
        QCOMPARE(kept.entryTimes.size(), dropped + program.engine.risingCount);
        QCOMPARE(kept.entryTimes[dropped], program.engine.risingTimes[0]);
        QCOMPARE(shownRows, program.engine.risingCount);
        for (std::size_t k = 1; k < kept.entryTimes.size(); ++k) {
            QVERIFY(std::abs(kept.entryTimes[k] - kept.entryTimes[k - 1] - 160 / 11025.0) < 1e-3);
        }
    }

    // Gaps whose lost frames add up past the largest count say the largest loss, never one
    // wrapped around to a negative or small one.
    void LostFramesPastTheLargestCountStayThere() {
        Run run;
        run.number = 7;
        run.settings.sampleRate = 44100;
        const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
        run.sound.gaps = {{0, half}, {10, half}};
        const double most = static_cast<double>(std::numeric_limits<std::int64_t>::max()) / 44100;
        const QString refusal = SonotimeSession::GappedSoundRefusal(run);
        QVERIFY2(refusal.contains(QStringLiteral("2 times (%1 in all)")
                                      .arg(QString::fromStdString(FormatLostDuration(most)))),
                 qPrintable(refusal));
    }

    // A run that lost sound on the way in keeps its gaps through open and save; its sound is not
    // saved as a recording, which cannot hold them (analysed, every time after a gap would be
    // early), and the message says why and what to do instead.
    void ARunWithGapsKeepsThemAndIsNotSavedAsARecording() {
        QTemporaryDir folder;
        const QString sound = folder.filePath("run.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(sound.toStdString(), 44100)), QString());
        Run run;
        run.number = 2;
        run.settings.sampleRate = 44100;
        run.lengthFrames = 44100 + 8820;
        run.sound.file = sound.toStdString();
        run.sound.gaps = {{13200, 4410}, {30800, 4410}};
        run.tables = AnalyseSound(sound, run.settings);
        const QString document = folder.filePath("gaps.sonotime");
        QCOMPARE(QString::fromStdString(DocumentFile::Save(document.toStdString(), {&run, 1})),
                 QString());

        Program program(document);
        QCOMPARE(program.Window().Session().ShownRun(), 2);
        QVERIFY2(program.Window().LossNote().startsWith("Sound lost 2 times in this run (200 ms"),
                 qPrintable(program.Window().LossNote()));
        QTRY_VERIFY_WITH_TIMEOUT(program.SoundsChecked(), 10000);
        soundToSave = folder.filePath("run2.wav");
        program.Trigger(SaveRecording);
        QVERIFY(!QFile::exists(soundToSave));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0],
                 QStringLiteral("Run 2's sound is not saved as a recording: sound was lost on the "
                                "way in 2 times (200 ms in all), and a recording cannot hold the "
                                "gaps, so every time after the first would come out early. The "
                                "document keeps the gaps: save it, and 'sonotime-cli analyze "
                                "DOCUMENT --run 2' analyses the run with them."));

        const QString again = folder.filePath("again.sonotime");
        fileToSave = again;
        program.Trigger(FileSaveAs);
        const DocumentFile::Opened saved = DocumentFile::Open(again.toStdString());
        QCOMPARE(QString::fromStdString(saved.error), QString());
        QCOMPARE(saved.runs.size(), std::size_t{1});
        QVERIFY(saved.runs[0].sound.gaps == run.sound.gaps);
    }

    // Run folders that a program left in the cache when it ended without removing them (a
    // crash) go at the next start; the folder of a program that still runs stays, and so does
    // one without a lock that was only just made.
    void StaleRunFoldersGoAtStart() {
        const QDir base(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QVERIFY(base.mkpath(QStringLiteral(".")));
        const auto makeFolder = [&](const QString& name) {
            const QString path = base.filePath(name);
            QDir().mkpath(path);
            QFile sound(QDir(path).filePath(QStringLiteral("run-1.wav")));
            if (sound.open(QIODevice::WriteOnly)) {
                sound.write("RIFF");
            }
            return path;
        };

        // The crashed program's lock names a process that has ended.
        const pid_t ended = ::fork();
        if (ended == 0) {
            ::_exit(0);
        }
        QVERIFY(ended > 0);
        ::waitpid(ended, nullptr, 0);
        QByteArray lockText;
        {
            QTemporaryDir scratch;
            QLockFile lock(scratch.filePath(QStringLiteral("own.lock")));
            QVERIFY(lock.tryLock(0));
            lockText = FileBytes(scratch.filePath(QStringLiteral("own.lock")));
        }
        lockText = QByteArray::number(ended) + lockText.mid(lockText.indexOf('\n'));
        const QString crashed = makeFolder(QStringLiteral("runs-crash1"));
        {
            QFile lock(QDir(crashed).filePath(QStringLiteral("owner.lock")));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(lockText);
        }
        // An older version's folder has no lock; it is old.
        const QString unlockedOld = makeFolder(QStringLiteral("runs-oldver"));
        std::filesystem::last_write_time(
            unlockedOld.toStdString(),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
        const QString unlockedNew = makeFolder(QStringLiteral("runs-newdir"));
        // A program that runs (this one), with a lock older than any age limit would allow.
        RunList running;
        const QString runningFolder = running.CacheFolder();
        QVERIFY(QFileInfo::exists(QDir(runningFolder).filePath(QStringLiteral("owner.lock"))));
        std::filesystem::last_write_time(
            QDir(runningFolder).filePath(QStringLiteral("owner.lock")).toStdString(),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(30));

        Program program;
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(unlockedOld));
        QVERIFY(QFileInfo::exists(QDir(unlockedNew).filePath(QStringLiteral("run-1.wav"))));
        QVERIFY(QFileInfo::exists(runningFolder));
        QVERIFY(QFileInfo::exists(program.Runs().CacheFolder()));
        QDir(unlockedNew).removeRecursively();
    }

    // A save straight after a long recording is opened waits behind a dialog for the run's sound
    // to be encoded: Cancel there saves nothing. Once the encoding is done a save copies it.
    void ASaveWaitsForTheSoundBeingEncoded() {
        QTemporaryDir folder;
        const QString take = folder.filePath("long.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(take.toStdString(), 600 * 44100, 44100)),
                 QString());
        Program program;
        MainWindow& window = program.Window();
        fileToOpen = take;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 30000);
        QVERIFY(program.Runs().Encoding().encoding > 0);

        fileToSave = folder.filePath("long.sonotime");
        bool waited = false;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, this, [&] {
            auto* progress = window.findChild<QProgressDialog*>(QStringLiteral("saveProgress"));
            if (progress != nullptr && progress->isVisible()) {
                waited = true;
                progress->cancel();
            }
        });
        cancel.start(5);
        program.Trigger(FileSave);
        cancel.stop();
        QVERIFY(waited);
        QVERIFY(!QFileInfo::exists(fileToSave));
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled* - Sonotime"));

        QTRY_COMPARE_WITH_TIMEOUT(program.Runs().Encoding().encoding, 0, 60000);
        program.Trigger(FileSave);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const DocumentFile::Opened saved = DocumentFile::Open(fileToSave.toStdString());
        QCOMPARE(QString::fromStdString(saved.error), QString());
        QCOMPARE(saved.runs.at(0).sound.frames, std::int64_t{600} * 44100);
        QCOMPARE(window.windowTitle(), QStringLiteral("long.sonotime - Sonotime"));
    }

    // A recording opened among live runs becomes a run of its own, analysed with the window's
    // settings: listed, saved with the document, chosen again and deleted, while the file the
    // user chose stays as it was.
    void AnOpenedRecordingBecomesARun() {
        QTemporaryDir folder;
        const QString take = folder.filePath("lesson.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(take.toStdString(), 96000, 48000)),
                 QString());
        const QByteArray before = FileBytes(take);
        Program program;
        MainWindow& window = program.Window();
        QVERIFY(program.MeasureRun());
        const QString saved = folder.filePath("lesson.sonotime");
        fileToSave = saved;

        // The unsaved run stays with the recording: nothing to ask.
        fileToOpen = take;
        program.Trigger(FileOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Session().Analysis().Busy(), 10000);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(asked, QStringList());
        const QStringList listed = program.Listed();
        QCOMPARE(listed.size(), 2);
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(
                    "^Run 2 \u00B7 \\d\\d:\\d\\d \u00B7 2\\.0 s \u00B7 [1-9]\\d* passages? \u00B7 "
                    "lesson\\.wav$"))
                .match(listed[1])
                .hasMatch(),
            qPrintable(listed[1]));
        QCOMPARE(window.Session().ShownRun(), 2);
        QCOMPARE(window.RunPanel().List().currentRow(), 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled* - Sonotime"));
        const Run opened = program.Runs().Runs()[1].run;
        // The run keeps a copy of the recording in the cache: the file itself is only read.
        const QString copy = QString::fromStdString(opened.sound.file.string());
        QVERIFY2(copy != QFileInfo(take).absoluteFilePath() &&
                     copy.startsWith(QDir(qEnvironmentVariable("XDG_CACHE_HOME")).absolutePath()),
                 qPrintable(copy));
        QCOMPARE(FileBytes(copy), FileBytes(take));
        QCOMPARE(opened.settings.sampleRate, 48000);
        QCOMPARE(ShownTable(program.engine), AnalyzeTable(take, opened.settings));
        CompareTables(CrossingTables::ReadFrom(program.engine), opened.tables);

        program.Trigger(FileSave);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const std::vector<Run> read = DocumentFile::Open(saved.toStdString()).runs;
        QCOMPARE(read.size(), std::size_t{2});
        CompareTables(read[1].tables, opened.tables);

        // Chosen again after another run: its tables, its settings, the sound card's rate.
        QVERIFY(program.MeasureRun());
        window.RunPanel().List().setCurrentRow(1);
        QCOMPARE(window.Session().ShownRun(), 2);
        CompareTables(CrossingTables::ReadFrom(program.engine), opened.tables);
        QCOMPARE(program.settings.sampleRate, AcquisitionSettings::DefaultSampleRate);
        program.Trigger(DeleteRun);
        QCOMPARE(program.Listed().size(), 2);
        QVERIFY(program.Listed()[1].startsWith("Run 3 "));
        QCOMPARE(FileBytes(take), before);
    }

    // While a kept run is shown and nothing is measured, every change of a setting that decides
    // its tables analyses its sound again: the tables shown, copied and kept in the list are
    // those `sonotime-cli analyze` prints for that sound with those settings.
    void AChosenRunIsAnalysedAgainAtEveryChange() {
        QTemporaryDir folder;
        Program program;
        MainWindow& window = program.Window();
        ShownRunAnalysis& reanalyser = window.Session().Analysis();
        QVERIFY(program.MeasureRun(Start, 3));
        QVERIFY(program.MeasureRun());
        fileToSave = folder.filePath("lesson.sonotime");
        program.Trigger(FileSave);
        // Copy copies the crossing table.
        program.Trigger(ViewLevelCrossing);  // with all three columns
        QString shown;                       // the table the last check found
        const auto expectAnalyzed = [&](int number) {
            QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
            const KeptRun& run = *program.Runs().Find(number);
            shown = ShownTable(program.engine);
            QCOMPARE(shown, AnalyzeTable(QString::fromStdString(run.run.sound.file.string()),
                                         run.run.settings));
            CompareTables(run.run.tables, CrossingTables::ReadFrom(program.engine));
            QGuiApplication::clipboard()->clear();
            program.Trigger(EditCopy);
            QCOMPARE(QGuiApplication::clipboard()->text(),
                     QString::fromStdString(
                         BuildClipboardText(program.engine, ExportLayout::CrossingTable, '.')));
        };

        // The run just measured is analysed again from its sound too.
        program.Trigger(PendulumMode);
        expectAnalyzed(2);
        QVERIFY(program.Runs().Find(2)->run.settings.pendulum);
        QCOMPARE(window.windowTitle(), QStringLiteral("lesson.sonotime* - Sonotime"));

        window.RunPanel().List().setCurrentRow(0);
        QCOMPARE(window.Session().ShownRun(), 1);
        expectAnalyzed(1);
        const QString measured = shown;
        ChangeSettings(program.Window(), [](RunSettings& s) {
            s.threshold = 0.3;
            s.hysteresis = 0.02;
        });
        expectAnalyzed(1);
        const QString moved = shown;
        QVERIFY(moved != measured);
        QCOMPARE(program.Runs().Find(1)->run.settings.threshold, 0.3);
        program.Trigger(MeasureAverages);  // the sound is reduced again, on the worker
        expectAnalyzed(1);
        QCOMPARE(program.Runs().Find(1)->run.settings.processingMode, ProcessingMode::Average);
        program.Trigger(RawData);
        expectAnalyzed(1);
        QCOMPARE(shown, moved);

        // The run keeps what it was analysed with: shown again, it is as it was left.
        window.RunPanel().List().setCurrentRow(1);
        window.RunPanel().List().setCurrentRow(0);
        QCOMPARE(ShownTable(program.engine), moved);
        QCOMPARE(program.engine.threshold, 0.3);
        const QString line = program.Listed()[0];
        const auto passages = program.Runs().Find(1)->run.tables.entryTimes.size();
        QVERIFY2(line.endsWith(QStringLiteral(" \u00B7 %1 %2")
                                   .arg(passages)
                                   .arg(passages == 1 ? "passage" : "passages")),
                 qPrintable(line));

        // Saved, the document holds the new tables.
        program.Trigger(FileSave);
        const std::vector<Run> read = DocumentFile::Open(fileToSave.toStdString()).runs;
        CompareTables(read[0].tables, program.Runs().Find(1)->run.tables);
        QCOMPARE(read[0].settings.threshold, 0.3);
    }

    // A run with two gates keeps both: shown again after a run with one gate, saved and opened,
    // it shows both gates' passages, and a change of gate B's detector analyses both gates
    // again, giving the gates table `sonotime-cli analyze --gates 2` prints.
    void ATwoGateRunKeepsBothGates() {
        QTemporaryDir folder;
        const QString document = folder.filePath("ramp.sonotime");
        QString measured;
        {
            Program program;
            MainWindow& window = program.Window();
            ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = true; });
            program.Trigger(Start);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    auto lock = window.Session().GateB().Lock();
                    return window.Session().GateB().fallingCount >= 1;
                },
                10000));
            program.Trigger(Stop);
            measured = ShownGatesTable(window.Session(), program.engine, program.settings);
            QVERIFY2(measured.count('\n') >= 2, qPrintable(measured));  // a title and a pair
            ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = false; });
            QVERIFY(program.MeasureRun());
            QCOMPARE(ShownGatesTable(window.Session(), program.engine, program.settings),
                     QStringLiteral("one gate"));

            window.RunPanel().List().setCurrentRow(0);
            QVERIFY(program.settings.twoGates);
            const Run& ramp = program.Runs().Find(1)->run;
            QVERIFY(ramp.settings.twoGates);
            QVERIFY(!ramp.tablesB.entryTimes.empty());
            QCOMPARE(ShownGatesTable(window.Session(), program.engine, program.settings), measured);
            QCOMPARE(measured, AnalyzeGatesTable(QString::fromStdString(ramp.sound.file.string()),
                                                 ramp.settings));
            fileToSave = document;
            program.Trigger(FileSave);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            // Its sound written out keeps both gates.
            soundToSave = folder.filePath("ramp.flac");
            program.Trigger(SaveRecording);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QCOMPARE(AnalyzeGatesTable(soundToSave, ramp.settings), measured);
        }
        {
            // The command line reads both gates from the document.
            QProcess cli;
            cli.start(QStringLiteral(SONOTIME_CLI), {"analyze", document, "--run", "1"});
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), measured);
        }

        Program reopened(document);
        MainWindow& window = reopened.Window();
        ShownRunAnalysis& reanalyser = window.Session().Analysis();
        QTRY_VERIFY_WITH_TIMEOUT(reopened.SoundsChecked(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        window.RunPanel().List().setCurrentRow(0);
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        QCOMPARE(ShownGatesTable(window.Session(), reopened.engine, reopened.settings), measured);
        ChangeSettings(reopened.Window(), [](RunSettings& s) { s.thresholdB = 0.3; });
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        const Run& ramp = reopened.Runs().Find(1)->run;
        QCOMPARE(ramp.settings.thresholdB, 0.3);
        const QString moved = ShownGatesTable(window.Session(), reopened.engine, reopened.settings);
        QVERIFY(moved != measured);
        QCOMPARE(moved, AnalyzeGatesTable(QString::fromStdString(ramp.sound.file.string()),
                                          ramp.settings));
    }

    // A disk that fills during a run ends the keeping of its sound, not the run: the status bar
    // says so at once, and the run says its sound is incomplete.
    void ADiskThatFillsEndsTheKeepingNotTheRun() {
        Program program;
        {
            FileSizeLimit full(100'000);
            program.Trigger(Start);
            QTRY_VERIFY_WITH_TIMEOUT(program.Window().StatusNote().contains("holds only the first"),
                                     10000);
            QVERIFY(program.settings.running.load());
            QVERIFY(QTest::qWaitFor([&] { return program.Passages() >= 1; }, 10000));
            program.Trigger(Stop);
        }
        const KeptRun& run = program.Runs().Runs()[0];
        QVERIFY(!run.run.soundComplete);
        QVERIFY(run.run.sound.frames < run.run.lengthFrames);
        QVERIFY(!run.run.tables.entryTimes.empty());
        QVERIFY2(program.Listed()[0].endsWith(" \u00B7 sound incomplete"),
                 qPrintable(program.Listed()[0]));
        QVERIFY2(program.Window().StatusNote().contains("File too large"),
                 qPrintable(program.Window().StatusNote()));
    }

    // A run whose sound cannot be kept at all (no file can be made in the cache at its start)
    // is listed as having no sound and saved with its tables beside the other runs.
    void ARunThatKeptNoSoundIsSavedWithItsTables() {
        QTemporaryDir folder;
        Program program;
        QVERIFY(program.MeasureRun());
        {
            FileSizeLimit full(0);
            QVERIFY(program.MeasureRun());
        }
        const KeptRun& unkept = program.Runs().Runs()[1];
        QCOMPARE(unkept.run.sound.frames, std::int64_t{0});
        QVERIFY(!unkept.run.tables.entryTimes.empty());
        QVERIFY2(program.Listed()[1].endsWith(" \u00B7 no sound"), qPrintable(program.Listed()[1]));
        fileToSave = folder.filePath("lesson.sonotime");
        program.Trigger(FileSave);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const DocumentFile::Opened saved = DocumentFile::Open(fileToSave.toStdString());
        QCOMPARE(QString::fromStdString(saved.error), QString());
        QCOMPARE(saved.runs.size(), std::size_t{2});
        CompareTables(saved.runs[1].tables, unkept.run.tables);
        QCOMPARE(saved.runs[1].sound.frames, std::int64_t{0});
        QVERIFY(saved.runs[0].sound.frames > 0);
    }

    // New, Open and closing ask before unsaved runs go: Cancel keeps everything, Save saves
    // first (and a save cancelled keeps everything too), Discard lets them go.
    void UnsavedRunsAreAskedFor() {
        QTemporaryDir folder;
        Program program;
        MainWindow& window = program.Window();
        QVERIFY(program.MeasureRun());
        answers = {UserPrompts::SaveChoice::Cancel, UserPrompts::SaveChoice::Cancel};
        program.Trigger(FileNew);
        QVERIFY(!window.close());
        QCOMPARE(asked, (QStringList{"Untitled", "Untitled"}));
        QCOMPARE(program.Listed().size(), 1);

        fileToSave.clear();
        answers = {UserPrompts::SaveChoice::Save};
        program.Trigger(FileNew);
        QCOMPARE(program.Listed().size(), 1);  // no name given: nothing saved, nothing lost

        const QString kept = folder.filePath("kept.sonotime");
        fileToSave = kept;
        fileToOpen = folder.filePath("empty.sonotime");
        QFile(fileToOpen).open(QIODevice::WriteOnly);
        answers = {UserPrompts::SaveChoice::Save};
        program.Trigger(FileOpen);
        QCOMPARE(DocumentFile::Open(kept.toStdString()).runs.size(), std::size_t{1});
        QCOMPARE(window.windowTitle(), QStringLiteral("empty.sonotime - Sonotime"));
        QVERIFY(program.Listed().isEmpty());

        QVERIFY(program.MeasureRun());
        QCOMPARE(window.windowTitle(), QStringLiteral("empty.sonotime* - Sonotime"));
        answers = {UserPrompts::SaveChoice::Discard};
        program.Trigger(AppExit);
        QVERIFY(!window.isVisible());
        QVERIFY(messages.isEmpty());
    }

    // A file that is not a document the window can read is reported, naming it and the reason,
    // and changes nothing: not the runs, not the shown run, not the document's name.
    void BadFilesChangeNothing() {
        QTemporaryDir folder;
        Program program;
        MainWindow& window = program.Window();
        QVERIFY(program.MeasureRun());
        const QString good = folder.filePath("good.sonotime");
        fileToSave = good;
        program.Trigger(FileSave);
        const QByteArray goodBytes = FileBytes(good);
        QVERIFY(!goodBytes.isEmpty());

        const auto write = [&](const QString& name, const QByteArray& bytes) {
            const QString path = folder.filePath(name);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return path;
        };
        const auto changed = [&](const QString& name, const char* sql) {
            const QString path = write(name, goodBytes);
            sqlite3* db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return path;
        };
        QByteArray overwritten = goodBytes;
        std::memset(overwritten.data() + 4096, 'Z', 4096);
        struct Case {
            const char* what;
            QString path;
            const char* reason;
        };
        const Case cases[] = {
            {"a text file", write("notes.sonotime", "Run 1\t0.1\n"),
             "it is not a Sonotime document"},
            {"a truncated document", write("half.sonotime", goodBytes.left(goodBytes.size() / 2)),
             "it is damaged"},
            {"a corrupt document", write("corrupt.sonotime", overwritten), "it is damaged"},
            {"a foreign SQLite file", changed("foreign.sonotime", "PRAGMA application_id = 7;"),
             "it is an SQLite database but not a Sonotime document"},
            {"a newer document", changed("newer.sonotime", "PRAGMA user_version = 99;"),
             "it was written by a newer version of Sonotime"},
            {"a document with a view", changed("view.sonotime", "CREATE VIEW v AS SELECT 1;"),
             "it is not a Sonotime document (it has the view \"v\")"},
            {"a folder", folder.path(), "it is a folder"},
            {"no file", folder.filePath("gone.sonotime"), "No such file"},
        };
        const QStringList listed = program.Listed();
        for (const Case& each : cases) {
            messages.clear();
            fileToOpen = each.path;
            program.Trigger(FileOpen);
            QVERIFY2(messages.size() == 1, each.what);
            QVERIFY2(messages[0].contains(each.path) && messages[0].contains(each.reason),
                     qPrintable(QStringLiteral("%1: %2").arg(each.what, messages[0])));
            QCOMPARE(program.Listed(), listed);
            QCOMPARE(window.windowTitle(), QStringLiteral("good.sonotime - Sonotime"));
            QCOMPARE(window.Session().ShownRun(), 1);
        }
        QCOMPARE(FileBytes(good), goodBytes);

        // Content decides, not the name: a document named like a recording opens as one.
        messages.clear();
        fileToOpen = write("lesson.wav", goodBytes);
        program.Trigger(FileOpen);
        QVERIFY(messages.isEmpty());
        QCOMPARE(program.Listed(), listed);
        QCOMPARE(window.windowTitle(), QStringLiteral("lesson.wav - Sonotime"));
    }

    // A recording named on the command line is opened as a recording, never taken as the
    // document, so no save can overwrite it.
    void ARecordingOnTheCommandLineIsNotTheDocument() {
        QTemporaryDir folder;
        const QString take = folder.filePath("lesson.wav");
        QCOMPARE(QString::fromStdString(WriteGateRecording(take.toStdString(), 4410)), QString());
        const QByteArray before = FileBytes(take);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SONOTIME_PROGRAM), {take});
        // The window stays open with the recording shown.
        QVERIFY(!program.waitForFinished(3000));
        program.kill();
        program.waitForFinished(5000);
        QCOMPARE(FileBytes(take), before);
    }

    // A save that fails says where and why, and leaves the old document and the unsaved runs.
    // One damaged run's sound shuts out no other: it is listed, marked and shown with its
    // tables, the others open whole.
    void ADamagedSoundOpensItsRunMarked() {
        QTemporaryDir folder;
        const QString document = folder.filePath("lesson.sonotime");
        {
            Program program;
            QVERIFY(program.MeasureRun());
            QVERIFY(program.MeasureRun());
            fileToSave = document;
            program.Trigger(FileSave);
            QVERIFY(messages.isEmpty());
        }
        QVERIFY(DamageRunSound(document.toStdString(), 1));

        Program program(document);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        const QStringList listed = program.Listed();
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[0].endsWith(QStringLiteral(" \u00B7 sound damaged")),
                 qPrintable(listed[0]));
        QVERIFY2(!listed[1].contains(QStringLiteral("sound")), qPrintable(listed[1]));
        program.Window().RunPanel().List().setCurrentRow(0);
        QVERIFY2(program.Window().StatusNote().contains(
                     QStringLiteral("Run 1's sound is damaged (its sound is not FLAC")),
                 qPrintable(program.Window().StatusNote()));
        QVERIFY(!program.Runs().Runs()[1].run.sound.file.empty());
    }

    // A sound damaged in its middle (its header whole) opens at once with its run's tables; its
    // check to the end finds it out once the run is shown: the status bar says so, the list
    // marks it, and nothing of it is used (no signal, no times analysed from it, no recording).
    void ASoundDamagedInItsMiddleIsFoundOutOnceShown() {
        QTemporaryDir folder;
        const QString document = folder.filePath("lesson.sonotime");
        {
            Program program;
            QVERIFY(program.MeasureRun(Start, 2));
            QVERIFY(program.MeasureRun());
            fileToSave = document;
            program.Trigger(FileSave);
            QVERIFY(messages.isEmpty());
        }
        std::string bytes = FileBytes(document).toStdString();
        const std::string blob = RunSoundBlob(document.toStdString(), 1);
        QVERIFY(blob.size() > 4096);
        std::size_t at = std::string::npos;
        for (std::size_t offset = blob.size() / 2; at == std::string::npos && offset < blob.size();
             offset += 100) {
            at = bytes.find(blob.substr(offset, 32));  // 32 bytes of one page of the file
        }
        QVERIFY(at != std::string::npos);
        bytes[at + 16] ^= 0x10;
        QFile damaged(document);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(bytes.data(), static_cast<qint64>(bytes.size()));
        damaged.close();

        Program program(document);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(program.Listed().size(), 2);
        program.Window().RunPanel().List().setCurrentRow(0);
        QCOMPARE(program.Window().Session().ShownRun(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(program.SoundsChecked(), 10000);
        QVERIFY2(program.Window().StatusNote().contains(
                     QStringLiteral("Run 1's sound is damaged (its sound does not decode")),
                 qPrintable(program.Window().StatusNote()));
        QVERIFY2(program.Listed()[0].endsWith(QStringLiteral(" \u00B7 sound damaged")),
                 qPrintable(program.Listed()[0]));
        const Run& run = program.Runs().Find(1)->run;
        QVERIFY(!run.SoundAtHand());
        QVERIFY(program.Runs().Find(2)->run.SoundAtHand());

        // A change of settings analyses no sound: the tables stay as they were measured.
        const CrossingTables measured = run.tables;
        ChangeSettings(program.Window(), [](RunSettings& s) { s.threshold = 0.3; });
        ShownRunAnalysis& reanalyser = program.Window().Session().Analysis();
        QTRY_VERIFY_WITH_TIMEOUT(!reanalyser.Busy(), 10000);
        CompareTables(CrossingTables::ReadFrom(program.engine), measured);
        CompareTables(program.Runs().Find(1)->run.tables, measured);
        {
            auto lock = program.engine.Lock();
            QCOMPARE(program.engine.fillCount, 0);  // no signal from the damaged sound
        }
        soundToSave = folder.filePath("run1.wav");
        program.Trigger(SaveRecording);
        QVERIFY(!QFile::exists(soundToSave));
    }

    // A save never drops what another window saved, nor replaces a read-only document, without
    // asking; answered No, the file stays as it is.
    void ASaveAsksBeforeItReplacesAnotherSaveOrAReadOnlyDocument() {
        QTemporaryDir folder;
        const QString document = folder.filePath("lesson.sonotime");
        Program program;
        QVERIFY(program.MeasureRun());
        fileToSave = document;
        program.Trigger(FileSave);
        QVERIFY(program.MeasureRun());
        // Another window saves the document meanwhile.
        const std::vector<Run> firstOnly{program.Runs().FinishedRuns().front()};
        QCOMPARE(QString::fromStdString(DocumentFile::Save(document.toStdString(), firstOnly)),
                 QString());
        const QByteArray other = FileBytes(document);

        program.Trigger(FileSave);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains(QStringLiteral("was changed since it was opened here")),
                 qPrintable(questions[0]));
        QCOMPARE(FileBytes(document), other);
        QVERIFY(program.Window().windowTitle().contains('*'));
        yes = {true};
        program.Trigger(FileSave);
        QCOMPARE(questions.size(), 2);
        QVERIFY(FileBytes(document) != other);
        QVERIFY(!program.Window().windowTitle().contains('*'));

        QVERIFY(program.MeasureRun());
        QFile::setPermissions(document, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        const QByteArray readOnly = FileBytes(document);
        program.Trigger(FileSave);
        QCOMPARE(questions.size(), 3);
        QVERIFY2(questions[2].contains(QStringLiteral("is read-only")), qPrintable(questions[2]));
        QCOMPARE(FileBytes(document), readOnly);
        yes = {true};
        fileToSave = folder.filePath("copy.sonotime");
        program.Trigger(FileSave);
        QCOMPARE(FileBytes(document), readOnly);
        QCOMPARE(program.Window().windowTitle(), QStringLiteral("copy.sonotime - Sonotime"));
        QVERIFY(messages.isEmpty());
    }

    void FailedSavesKeepTheOldDocument() {
        QTemporaryDir folder;
        Program program;
        MainWindow& window = program.Window();
        QVERIFY(program.MeasureRun());
        const QString good = folder.filePath("good.sonotime");
        fileToSave = good;
        program.Trigger(FileSave);
        const QByteArray before = FileBytes(good);
        QVERIFY(program.MeasureRun());

        fileToSave = "/nonexistent-folder/lesson.sonotime";
        program.Trigger(FileSaveAs);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(fileToSave) && messages[0].contains("No such file"),
                 qPrintable(messages[0]));

        {
            // The disk fills while the document is written.
            FileSizeLimit full(static_cast<rlim_t>(before.size()) + 2000);
            program.Trigger(FileSave);
        }
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[1].contains(good) && messages[1].contains("File too large"),
                 qPrintable(messages[1]));
        QCOMPARE(FileBytes(good), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"good.sonotime"});
        QCOMPARE(window.windowTitle(), QStringLiteral("good.sonotime* - Sonotime"));
        QCOMPARE(program.Listed().size(), 2);
    }
};

}  // namespace

std::unique_ptr<QObject> MakeRunsTest() {
    return std::make_unique<RunsTest>();
}

}  // namespace sonotime::testing

#include "RunsTest.moc"
