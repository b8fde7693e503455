#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "GatePairing.h"
#include "GateTake.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "ResultsPanel.h"
#include "ResultsText.h"
#include "RunList.h"
#include "SettingsChange.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "SonotimeView.h"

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
        KeptSettings::Forget();
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
    }
    ~TwoRuns() { Session().StopMeasurement(); }

    MainWindow& Window() { return *app.MainFrame(); }
    SonotimeSession& Session() { return Window().Session(); }
    SonotimeView& View() { return Window().View(); }
    // The crossing table with its times, painted as the screen shows it.
    void ShowTable() {
        Window().resize(1000, 700);
        Trigger(ViewLevelCrossing);
        if (!View().State().showTimeInstants) {
            Trigger(TimeInstants);
        }
        Paint();
    }
    void Paint() {
        View().repaint();
        View().repaint();  // after the scroll bar took its place
    }
    // The middle of row `row` of the table as it was last painted.
    QPoint RowMiddle(int row) {
        const TableRows& shown = View().TableRowsShown();
        return QPoint((shown.left + shown.right) / 2,
                      shown.top + (row - shown.first) * shown.rowHeight + shown.rowHeight / 2);
    }
    // The results as the panel's Copy gives them.
    std::string ResultsText() {
        return BuildExperimentResultsTable(Window().Results().Results(), TableFormat::Tsv);
    }
    void Trigger(int id) { Window().Action(id)->trigger(); }
    const RunList& Runs() { return Window().Document().Runs(); }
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

// N of the dark time in a results table.
int DarkTimes(const std::string& results) {
    for (const QString& line : QString::fromStdString(results).split('\n')) {
        const QStringList cells = line.split('\t');
        if (cells.size() > 4 && cells[0] == QStringLiteral("dark time")) {
            return cells[4].toInt();
        }
    }
    return -1;
}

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

    // A click on a row chooses its passage and the row is highlighted; a click on it again or
    // Escape leaves the choice, as does a click beside the table.
    void AClickOnARowChoosesItsPassage() {
        TwoRuns program;
        QVERIFY(program.Open("take.wav", 12));
        program.ShowTable();
        SonotimeView& view = program.View();
        QCOMPARE(view.TableRowsShown().total, 12);
        QTest::mouseClick(&view, Qt::LeftButton, {}, program.RowMiddle(4));
        QCOMPARE(program.Session().ChosenPassage(), 5);
        QCOMPARE(view.State().chosenRow, 4);
        QTest::mouseClick(&view, Qt::LeftButton, {}, program.RowMiddle(4));
        QCOMPARE(program.Session().ChosenPassage(), 0);
        QTest::mouseClick(&view, Qt::LeftButton, {}, program.RowMiddle(2));
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(program.Session().ChosenPassage(), 4);
        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(view.State().chosenRow, -1);
        // The chart beside the table chooses nothing.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(program.Session().ChosenPassage(), 0);
    }

    // The chosen passage left out (Del in the table, or the Edit menu) is marked in the table
    // and leaves the results at once; the text field shows it, the run keeps it, and undo and
    // redo give the results back to the last digit. The field's own change is a step too.
    void LeavingOutAPassageIsKeptAndCanBeUndone() {
        TwoRuns program;
        QVERIFY(program.Open("take.wav", 12));
        program.ShowTable();
        MainWindow& window = program.Window();
        SonotimeView& view = program.View();
        auto* field = window.Results().findChild<QLineEdit*>(QStringLiteral("leftOut"));
        QVERIFY(field != nullptr);
        const std::string whole = program.ResultsText();
        QCOMPARE(DarkTimes(whole), 12);
        QAction* leaveOut = window.Action(LeaveOut);
        window.UpdateCommandStates();
        QVERIFY(!leaveOut->isEnabled());

        QTest::mouseClick(&view, Qt::LeftButton, {}, program.RowMiddle(3));
        QVERIFY(leaveOut->isEnabled());
        QCOMPARE(leaveOut->text(), QStringLiteral("&Leave out of results\tDel"));
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Delete);
        const std::string without = program.ResultsText();
        QVERIFY(without != whole);
        QCOMPARE(DarkTimes(without), 11);
        QCOMPARE(field->text(), QStringLiteral("3"));
        QCOMPARE(view.State().leftOutRows, std::vector<int>{3});
        QCOMPARE(program.Runs().Find(1)->run.leftOut.Text(), std::string("3"));
        QCOMPARE(window.windowTitle().contains('*'), true);
        QCOMPARE(leaveOut->text(), QStringLiteral("Take back &in\tDel"));
        QCOMPARE(window.UndoStack().undoText(), QStringLiteral("Leave out passage 3"));

        program.Trigger(EditUndo);
        QCOMPARE(program.ResultsText(), whole);
        QCOMPARE(field->text(), QString());
        QVERIFY(view.State().leftOutRows.empty());
        program.Trigger(EditRedo);
        QCOMPARE(program.ResultsText(), without);
        // Taken back in from the menu: the same numbers as before it was left out.
        program.Trigger(LeaveOut);
        QCOMPARE(program.ResultsText(), whole);

        field->setText(QStringLiteral("3,7"));
        Q_EMIT field->editingFinished();
        QCOMPARE(view.State().leftOutRows, (std::vector<int>{3, 7}));
        QCOMPARE(window.UndoStack().undoText(), QStringLiteral("Change of the passages left out"));
        program.Trigger(EditUndo);
        QCOMPARE(program.ResultsText(), whole);
        QCOMPARE(field->text(), QString());
    }

    // With two gates a pair chosen in the gates table shows the passages at both gates: the
    // chart spans from gate A's entry to gate B's exit.
    void AChosenPairShowsBothGatesPassages() {
        TwoRuns program;
        SonotimeSession& session = program.Session();
        ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = true; });
        program.ShowTable();
        program.Trigger(Start);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto lock = session.GateB().Lock();
                return session.GateB().fallingCount >= 1;
            },
            10000));
        program.Trigger(Stop);
        GatePairing pairing;
        {
            const GatePassages& passages = session.Passages();
            const auto lock = session.GateA().Lock();
            pairing = GatePairing::From(
                {passages.Entries(GatePassages::A), passages.Exits(GatePassages::A)},
                {passages.Entries(GatePassages::B), passages.Exits(GatePassages::B)}, 0.05, 1.0);
        }
        const auto pair = std::find_if(pairing.rows.begin(), pairing.rows.end(), [](const auto& r) {
            return r.direction == GatePairing::Direction::AToB && r.exitB;
        });
        QVERIFY(pair != pairing.rows.end());
        const int row = static_cast<int>(pair - pairing.rows.begin());
        program.Paint();
        SonotimeView& view = program.View();
        QTest::mouseClick(&view, Qt::LeftButton, {}, program.RowMiddle(row));
        QCOMPARE(session.ChosenPassage(), row + 1);
        view.repaint();
        const TimeSpan span = view.ChartShown().span;
        QVERIFY2(span.start < *pair->timeA && span.end > *pair->exitB,
                 qPrintable(QStringLiteral("%1 to %2 s for %3 to %4 s")
                                .arg(span.start)
                                .arg(span.end)
                                .arg(*pair->timeA)
                                .arg(*pair->exitB)));
        QVERIFY(span.Length() < 2 * (*pair->exitB - *pair->timeA) + 0.1);
    }
};

}  // namespace

std::unique_ptr<QObject> MakePassageChoiceTest() {
    return std::make_unique<PassageChoiceTest>();
}

}  // namespace sonotime::testing

#include "PassageChoiceTest.moc"
