// What a teacher must be able to trust in the window: "Clear data" while measuring splits the
// run where it was chosen, a save during a run says what it left out, a recording belongs to
// its run once opened, and a file that cannot be opened says why.
#include <sys/resource.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "DocumentFile.h"
#include "GateTake.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "RunList.h"
#include "RunParameters.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "UserPrompts.h"

namespace sonotime::testing {
namespace {

using namespace command;

constexpr double Rate = 44100.0;

// The window with its source, started as the program starts it.
struct Window {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};

    explicit Window(const QString& source = QStringLiteral("demo"), const QString& document = {}) {
        CommandLine commandLine;
        commandLine.source = source.toStdString();
        commandLine.document = document;
        QString error;
        // A fresh profile for every window: nothing one test leaves is another's start.
        KeptSettings::Forget();
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    ~Window() { Main().Session().StopMeasurement(); }

    MainWindow& Main() { return *app.MainFrame(); }
    void Trigger(int id) { Main().Action(id)->trigger(); }
    const std::vector<KeptRun>& Runs() { return Main().Document().Runs().Runs(); }
    int Exits() {
        auto lock = engine.Lock();
        return engine.fallingCount;
    }
};

class RunSafetyTest : public QObject {
    Q_OBJECT

    QStringList messages;
    QString fileToSave;
    QString fileToOpen;

    // Writes a take of four passages in 6 s at `take`, opens it in `window` and waits until
    // it is a run, analysed.
    bool OpenTake(Window& window, const QString& take) {
        if (!WriteGateTake(take, 4, 6.0).isEmpty()) {
            return false;
        }
        fileToOpen = take;
        window.Trigger(FileOpen);
        return QTest::qWaitFor(
            [&] { return window.Runs().size() == 1 && !window.Main().Session().Analysis().Busy(); },
            10000);
    }

  private Q_SLOTS:
    void init() {
        messages.clear();
        UserPrompts& prompts = UserPrompts::Current();
        prompts.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        prompts.chooseFileToSave = [this](QWidget*, const QString&) { return fileToSave; };
        prompts.chooseFileToOpen = [this](QWidget*, const QString&) { return fileToOpen; };
        prompts.askToSaveChanges = [](QWidget*, const QString&) {
            return UserPrompts::SaveChoice::Discard;
        };
    }

    // "Clear data" during a replayed recording ends the run there: the next run holds only what
    // follows, on a clock from 0 at the moment of the clearing, and the recording goes on.
    void ClearDataWhileMeasuringSplitsTheRunWhereItWasChosen() {
        QTemporaryDir folder;
        const QString take = folder.filePath(QStringLiteral("take.wav"));
        QCOMPARE(WriteGateTake(take, 6, 8.0), QString());
        Window window(take);
        window.Trigger(Start);
        QVERIFY(QTest::qWaitFor([&] { return window.Exits() >= 3; }, 10000));
        window.Trigger(ClearData);
        QVERIFY(QTest::qWaitFor([&] { return window.Exits() >= 2; }, 10000));
        window.Trigger(Stop);

        QCOMPARE(window.Runs().size(), std::size_t{2});
        const Run& first = window.Runs()[0].run;
        const Run& second = window.Runs()[1].run;
        QCOMPARE(first.tables.entryTimes.size(), std::size_t{3});
        const double cleared = first.lengthFrames / Rate;
        QVERIFY2(cleared > 2.6 && cleared < 3.5, qPrintable(QString::number(cleared)));
        // The recording's passages at 3.5 s, 4.5 s ... on the second run's own clock.
        QVERIFY(second.tables.entryTimes.size() >= 2);
        for (std::size_t k = 0; k < second.tables.entryTimes.size(); ++k) {
            const double entry = second.tables.entryTimes[k];
            QVERIFY2(std::abs(entry + cleared - (3.5 + double(k))) < 1e-3,
                     qPrintable(QStringLiteral("passage %1 at %2 s").arg(k).arg(entry)));
        }
        // Each run's sound is its own part of the recording.
        for (const Run* run : {&first, &second}) {
            QCOMPARE(run->sound.frames, run->lengthFrames);
            QVERIFY(run->soundComplete);
        }
    }

    // A recording that ends as "Clear data" is chosen, a moment before (its end not yet
    // handled) or while the run waits for the next buffer, ends the run with every passage it
    // measured and begins no empty run after it.
    void ClearDataAsTheRecordingEndsKeepsTheRunWhole() {
        for (const bool endedBefore : {false, true}) {
            QTemporaryDir folder;
            const QString take = folder.filePath(QStringLiteral("take.wav"));
            Window window(take);
            // Two passages, then full buffers up to 2 s and most of one more, which is never
            // full: the input ends that long after the last buffer the engine takes.
            const std::int32_t buffer = RunParameters::From(window.settings).framesPerBuffer;
            const int full = static_cast<int>(std::ceil(2.0 * Rate / buffer));
            QCOMPARE(WriteGateTake(take, 2, (full + 0.8) * buffer / Rate), QString());
            window.Trigger(Start);
            const double lastBuffer = (full - 0.5) * buffer / Rate;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Without the event loop: the end of the run waits until the clearing.
            while (std::chrono::steady_clock::now() < until) {
                {
                    auto lock = window.engine.Lock();
                    if (window.engine.currentTime >= lastBuffer) {
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (endedBefore) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            window.Trigger(ClearData);
            QTest::qWait(200);

            QVERIFY(!window.Main().Session().Running());
            QCOMPARE(window.Runs().size(), std::size_t{1});
            const Run& run = window.Runs()[0].run;
            QVERIFY(!window.Runs()[0].running);
            QCOMPARE(run.tables.entryTimes.size(), std::size_t{2});
            QCOMPARE(run.tables.exitTimes.size(), std::size_t{2});
            QCOMPARE(run.lengthFrames, std::int64_t{full} * buffer);
            QCOMPARE(run.sound.frames, run.lengthFrames);
            // Only the run's own sound is in the cache: no file of a next run is left there.
            const QStringList sounds = QDir(window.Main().Document().Runs().CacheFolder())
                                           .entryList({QStringLiteral("*.wav")}, QDir::Files);
            QCOMPARE(sounds.size(), 1);
        }
    }

    // Files limited in size (a disk that fills) end the keeping of the run's sound with the
    // reason in the status bar; the program goes on. The window runs in a process of its own,
    // with the signal such a write raises at its default, which ends a program that does not
    // ignore it.
    void AFileSizeLimitEndsTheKeepingNotTheProgram() {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("FileSizeChild")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString note = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(note.contains(QStringLiteral("writing it failed (File too large)")),
                 qPrintable(note));
    }

    // A save during a measurement writes the finished runs and says that the running one is
    // not in the file; with no finished run it writes nothing and says why.
    void SaveDuringAMeasurementSaysWhatItLeavesOut() {
        QTemporaryDir folder;
        fileToSave = folder.filePath(QStringLiteral("lesson.sonotime"));
        Window window;
        window.Trigger(Start);
        QVERIFY(QTest::qWaitFor([&] { return window.Exits() >= 1; }, 10000));
        window.Trigger(FileSave);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(
            messages[0].startsWith(QStringLiteral("Nothing is saved: Run 1 is being measured")),
            qPrintable(messages[0]));
        QVERIFY(!QFileInfo::exists(fileToSave));

        window.Trigger(Stop);
        window.Trigger(Start);
        window.Trigger(FileSave);
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[1].contains(QStringLiteral("Run 2, being measured, is not in it")),
                 qPrintable(messages[1]));
        const DocumentFile::Opened saved = DocumentFile::Open(fileToSave.toStdString());
        QCOMPARE(QString::fromStdString(saved.error), QString());
        QCOMPARE(saved.runs.size(), std::size_t{1});
        QCOMPARE(saved.runs[0].number, 1);
        // The running run is still to be saved.
        QVERIFY(window.Main().windowTitle().contains('*'));
    }

    // A run opened from a recording owns its sound from the moment it is opened: the file
    // overwritten with another take, or removed, before the save changes nothing of the run.
    void ARunOpenedFromARecordingOwnsItsSound() {
        QTemporaryDir folder;
        const QString take = folder.filePath(QStringLiteral("take.wav"));
        Window window;
        QVERIFY(OpenTake(window, take));
        const CrossingTables opened = window.Runs()[0].run.tables;
        QCOMPARE(opened.entryTimes.size(), std::size_t{4});

        for (const bool removed : {false, true}) {
            if (removed) {
                QVERIFY(QFile::remove(take));
            } else {
                QVERIFY(QFile::remove(take));
                QCOMPARE(WriteGateTake(take, 2, 3.0), QString());
            }
            fileToSave = folder.filePath(QStringLiteral("lesson%1.sonotime").arg(removed));
            window.Trigger(FileSaveAs);
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            const DocumentFile::Opened saved = DocumentFile::Open(fileToSave.toStdString());
            QCOMPARE(QString::fromStdString(saved.error), QString());
            QCOMPARE(saved.runs.size(), std::size_t{1});
            QCOMPARE(saved.runs[0].sound.frames, std::int64_t{6 * 44100});
            QVERIFY(saved.runs[0].tables.entryTimes == opened.entryTimes);
        }
    }

    // Auto adjust threshold on a shown run looks at the run's whole sound: a run that ended
    // with the beam free for longer than the history holds still gets the band between its
    // two levels, and the step can be undone.
    void AutoThresholdOnAShownRunTakesItsWholeSound() {
        QTemporaryDir folder;
        const QString take = folder.filePath(QStringLiteral("take.wav"));
        Window window;
        QVERIFY(OpenTake(window, take));
        window.Trigger(AutoThreshold);
        const double levels = (200.0 + 16000.0) / 2 / 32768;
        {
            auto lock = window.engine.Lock();
            QVERIFY2(std::abs(window.engine.threshold - levels) < 1e-6,
                     qPrintable(QString::number(window.engine.threshold)));
        }
        QVERIFY2(window.Main().StatusNote().startsWith(QStringLiteral("Threshold 0.2472")),
                 qPrintable(window.Main().StatusNote()));
        QVERIFY(QTest::qWaitFor([&] { return !window.Main().Session().Analysis().Busy(); }, 10000));
        QCOMPARE(window.Runs()[0].run.tables.entryTimes.size(), std::size_t{4});
        window.Trigger(EditUndo);
        auto lock = window.engine.Lock();
        QCOMPARE(window.engine.threshold, 0.1);
    }
};

}  // namespace

int RunFileSizeChild() {
    // As a shell's ulimit -f leaves it: the signal at its default, files up to 100 kB.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100'000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Window window;
    window.Trigger(Start);
    const bool said = QTest::qWaitFor(
        [&] { return window.Main().StatusNote().contains(QStringLiteral("writing it failed")); },
        10000);
    const bool measuring = window.Main().Session().Running();
    std::printf("%s\n", qPrintable(window.Main().StatusNote()));
    window.Trigger(Stop);
    return said && measuring ? 0 : 1;
}

std::unique_ptr<QObject> MakeRunSafetyTest() {
    return std::make_unique<RunSafetyTest>();
}

}  // namespace sonotime::testing

#include "RunSafetyTest.moc"
