// A run outlives a crash of the window: the program is killed during a run, and the next start
// offers the run back with its settings, tables and sound.
#include <signal.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "DocumentFile.h"
#include "GateTake.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "RecentFileList.h"
#include "RunJournal.h"
#include "RunList.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "UserPrompts.h"

namespace sonotime::testing {
namespace {

using namespace command;

constexpr int Rate = 44100;
constexpr int Passages = 3;

// The level-crossing display with every column of its table.
void ShowCrossingTable(MainWindow& window) {
    window.Action(ViewLevelCrossing)->trigger();
    for (const int id : {TimeInstants, TimeDifferences, ObjectSpeed}) {
        if (!window.Action(id)->isChecked()) {
            window.Action(id)->trigger();
        }
    }
}

QString CopiedTable(MainWindow& window) {
    QGuiApplication::clipboard()->clear();
    window.Action(EditCopy)->trigger();
    return QGuiApplication::clipboard()->text();
}

// The journals in the cache's run folders, and the passages the first of them holds.
int JournaledPassages() {
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    for (const QString& folder : cache.entryList({QStringLiteral("runs-*")}, QDir::Dirs)) {
        const QString journal = cache.filePath(folder + QStringLiteral("/run-1.wav.sonotime"));
        if (QFile::exists(journal)) {
            const auto opened = DocumentFile::Open(journal.toStdString());
            if (opened.runs.size() == 1 &&
                opened.runs[0].tables.exitTimes.size() == std::size_t{Passages}) {
                return static_cast<int>(opened.runs[0].tables.entryTimes.size());
            }
        }
    }
    return 0;
}

class RecoveryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void ARunKilledWhileMeasuringIsRecoveredAtTheNextStart() {
        // The cache folder is the program's, named as the program names itself at its start.
        QCoreApplication::setOrganizationName(QString::fromLatin1(RecentFileList::Organisation));
        QCoreApplication::setApplicationName(QString::fromLatin1(RecentFileList::Application));
        QTemporaryDir folder;
        const QString take = folder.filePath(QStringLiteral("take.wav"));
        QCOMPARE(WriteGateTake(take, Passages), QString());
        const QString liveTable = folder.filePath(QStringLiteral("live.txt"));

        // The window measures in a process of its own, writing what Copy gives as it goes.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("RecoveryChild"), take, liveTable});
        QVERIFY(child.waitForStarted(5000));
        const auto liveRows = [&] {
            QFile file(liveTable);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).count('\n')
                                                  : 0;
        };
        QVERIFY(QTest::qWaitFor([&] { return JournaledPassages() == Passages; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return liveRows() == 1 + Passages; }, 5000));
        {
            // A program that runs keeps its folder: a start meanwhile offers nothing of it.
            RunList another;
            QVERIFY(another.Recoverable().empty());
        }
        QFile live(liveTable);
        QVERIFY(live.open(QIODevice::ReadOnly));
        const QString table = QString::fromUtf8(live.readAll());
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QStringList questions;
        const auto harnessAnswer = UserPrompts::Current().askToRecover;
        UserPrompts::Current().askToRecover = [&](QWidget*, const QString& question) {
            questions << question;
            return true;
        };
        MeasurementEngine engine{1000};
        AcquisitionSettings settings;
        SonotimeApp app{engine, settings};
        QString error;
        KeptSettings::Forget();
        QVERIFY(app.InitInstance(CommandLine{}, error));
        MainWindow& window = *app.MainFrame();
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith(QStringLiteral("Recover 1 run from ")),
                 qPrintable(questions[0]));
        const RunList& runs = window.Document().Runs();
        QCOMPARE(runs.Runs().size(), std::size_t{1});
        const Run& run = runs.Runs()[0].run;
        QVERIFY(QFile::exists(QString::fromStdString(run.sound.file.string())));
        QVERIFY(run.sound.frames >= 2.6 * Rate);
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Untitled*")));
        ShowCrossingTable(window);
        // The chart comes once the run's sound is read; the table is the one measured.
        QVERIFY(QTest::qWaitFor([&] { return !CopiedTable(window).isEmpty(); }, 10000));
        QCOMPARE(CopiedTable(window), table);
        // The crashed program's folder went once its runs were taken.
        QCOMPARE(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                     .entryList({QStringLiteral("runs-*")}, QDir::Dirs)
                     .size(),
                 1);
        UserPrompts::Current().askToRecover = harnessAnswer;
    }
};

}  // namespace

std::unique_ptr<QObject> MakeRecoveryTest() {
    return std::make_unique<RecoveryTest>();
}

// The window of the test above, in the process that is killed: measures `take` in the
// level-crossing display and writes every table Copy gives to `liveTable`.
int RunRecoveryChild(const QString& take, const QString& liveTable) {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};
    CommandLine commandLine;
    commandLine.source = take.toStdString();
    QString error;
    KeptSettings::Forget();
    if (!app.InitInstance(commandLine, error)) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow& window = *app.MainFrame();
    ShowCrossingTable(window);
    window.Action(Start)->trigger();
    QString last;
    QObject::connect(&window.Session(), &SonotimeSession::valuesArrived, &window, [&] {
        const QString table = CopiedTable(window);
        if (table != last) {
            last = table;
            QFile file(liveTable + QStringLiteral(".new"));
            file.open(QIODevice::WriteOnly);
            file.write(table.toUtf8());
            file.close();
            QFile::remove(liveTable);
            QFile::rename(liveTable + QStringLiteral(".new"), liveTable);
        }
    });
    return QCoreApplication::exec();
}

}  // namespace sonotime::testing

#include "RecoveryTest.moc"
