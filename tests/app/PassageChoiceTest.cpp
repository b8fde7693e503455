#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "GateTake.h"
#include "MainWindow.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"

namespace sonotime::testing {
namespace {

using namespace command;

// The window with two runs opened from recordings of a gate, the second one shown.
struct TwoRuns {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};
    QTemporaryDir folder;

    TwoRuns() {
        CommandLine commandLine;
        commandLine.source = "demo";
        QString error;
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    ~TwoRuns() { Session().StopMeasurement(); }

    MainWindow& Window() { return *app.MainFrame(); }
    SonotimeSession& Session() { return Window().Session(); }
    void Trigger(int id) { Window().Action(id)->trigger(); }
    // Opens a take of `passages` passages as a run; false when it is not analysed in time.
    bool Open(const QString& name, int passages) {
        const QString path = folder.filePath(name);
        if (!WriteGateTake(path, passages, passages + 1.0).isEmpty() ||
            !Window().TryOpenDocument(path).isEmpty()) {
            return false;
        }
        return QTest::qWaitFor([this] { return !Session().Analysis().Busy(); }, 10000);
    }
};

class PassageChoiceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A chosen passage belongs to the run it was chosen in: showing another run or starting one
    // leaves the choice, and says so.
    void AChoiceBelongsToTheRunShown() {
        TwoRuns program;
        QVERIFY(program.Open("first.wav", 5));
        QVERIFY(program.Open("second.wav", 7));
        SonotimeSession& session = program.Session();
        QCOMPARE(session.ShownRun(), 2);
        QSignalSpy chosen(&session, &SonotimeSession::passageChosen);

        session.ChoosePassage(3);
        session.ChoosePassage(3);
        QCOMPARE(session.ChosenPassage(), 3);
        session.ChoosePassage(-4);
        QCOMPARE(session.ChosenPassage(), 0);
        session.ChoosePassage(7);
        QVERIFY(session.ShowRun(1));
        QCOMPARE(session.ChosenPassage(), 0);
        session.ChoosePassage(2);
        program.Trigger(Start);
        QCOMPARE(session.ChosenPassage(), 0);
        program.Trigger(Stop);
        const QList<int> told = {3, 0, 7, 0, 2, 0};
        QCOMPARE(chosen.size(), told.size());
        for (int i = 0; i < told.size(); ++i) {
            QCOMPARE(chosen[i][0].toInt(), told[i]);
        }
    }
};

}  // namespace

std::unique_ptr<QObject> MakePassageChoiceTest() {
    return std::make_unique<PassageChoiceTest>();
}

}  // namespace sonotime::testing

#include "PassageChoiceTest.moc"
