#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "GateTake.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "ResultsPanel.h"
#include "RunResults.h"
#include "SettingsChange.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"

namespace sonotime::testing {
namespace {

using namespace command;

// The window as it starts, with a gate's take of `passages` passages opened and analysed (none
// with 0).
struct OpenedTake {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};
    QTemporaryDir folder;
    bool opened = false;

    // `fresh`: from a profile without kept settings.
    explicit OpenedTake(int passages, bool fresh = true) {
        CommandLine commandLine;
        commandLine.source = "demo";
        QString error;
        if (fresh) {
            KeptSettings::Forget();
        }
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
        if (passages != 0) {
            opened = Open(passages);
        }
    }
    ~OpenedTake() { Window().Session().StopMeasurement(); }

    bool Open(int passages) {
        const QString path = folder.filePath(QStringLiteral("take%1.wav").arg(passages));
        return WriteGateTake(path, passages, passages + 1.0).isEmpty() &&
               Window().TryOpenDocument(path).isEmpty() && Settle();
    }
    MainWindow& Window() { return *app.MainFrame(); }
    ResultsPanel& Panel() { return Window().Results(); }
    QTableWidget& Table() {
        return *Panel().findChild<QTableWidget*>(QStringLiteral("resultsTable"));
    }
    QComboBox& ExperimentBox() {
        return *Panel().findChild<QComboBox*>(QStringLiteral("experiment"));
    }
    void ChooseExperiment(Experiment kind) {
        const auto& all = ExperimentSetup::All();
        ExperimentBox().setCurrentIndex(
            static_cast<int>(std::find(all.begin(), all.end(), kind) - all.begin()));
    }
    bool Settle() {
        return QTest::qWaitFor([this] { return !Window().Session().Analysis().Busy(); }, 10000);
    }
    // The panel's table as it shows it, a row a line and the cells separated by tabs.
    QString Shown() {
        QString text;
        for (int r = 0; r < Table().rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < Table().columnCount(); ++c) {
                cells << Table().item(r, c)->text();
            }
            text += cells.join('\t') + '\n';
        }
        return text;
    }
    // The columns the table has not fitted to their texts and header, each as "column: width
    // instead of fit"; none once the table has followed its results.
    QString Unfitted() {
        const QAbstractItemView& view = Table();
        QString unfitted;
        for (int c = 0; c < Table().columnCount(); ++c) {
            const int fit =
                std::max(view.sizeHintForColumn(c), Table().horizontalHeader()->sectionSizeHint(c));
            if (Table().columnWidth(c) != fit) {
                unfitted += QStringLiteral("%1: %2 instead of %3; ")
                                .arg(c)
                                .arg(Table().columnWidth(c))
                                .arg(fit);
            }
        }
        return unfitted;
    }
};

class ResultsPanelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The panel shows the results of the run shown, each with its N, every column in sight at
    // the width the window first gives it.
    void TheShownRunsResultsWithEveryColumnInSight() {
        OpenedTake program(12);
        QVERIFY(program.opened);
        program.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        const QString shown = program.Shown();
        QVERIFY2(shown.startsWith(QStringLiteral("dark time\t0.1000")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("\ts\t12\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("interval\t1.000000\t")), qPrintable(shown));

        QTableWidget& table = program.Table();
        const QHeaderView& header = *table.horizontalHeader();
        const int last = table.columnCount() - 1;
        QCOMPARE(table.horizontalHeaderItem(last)->text(), QStringLiteral("N"));
        QVERIFY2(
            header.sectionViewportPosition(last) + header.sectionSize(last) <=
                table.viewport()->width(),
            qPrintable(QStringLiteral("N ends at %1 of %2")
                           .arg(header.sectionViewportPosition(last) + header.sectionSize(last))
                           .arg(table.viewport()->width())));
    }

    // A change of the settings analyses the run again; the panel shows the new results as soon
    // as the analysis is done, and Copy in its table copies them.
    void TheResultsFollowAReanalysisAndAreCopied() {
        OpenedTake program(12);
        QVERIFY(program.opened);
        const QString before = program.Shown();
        program.Window().Action(PendulumMode)->trigger();
        QVERIFY(program.Settle());
        // In pendulum mode every other passage begins a period: half as many intervals.
        const QString after = program.Shown();
        QVERIFY2(after != before, qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral("\t5\n")), qPrintable(after));

        program.Table().setFocus();
        QApplication::clipboard()->clear();
        program.Window().Action(EditCopy)->trigger();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("quantity\tunit\tvalue\tuncertainty\tN")),
                 qPrintable(copied));
        for (const QString& line : after.split('\n', Qt::SkipEmptyParts)) {
            const QString quantity = line.section('\t', 0, 0);
            QVERIFY2(copied.contains('\n' + quantity + '\t'), qPrintable(copied));
        }
    }

    // What the panel read from the run's sound of its crossings' uncertainty stays with the run:
    // its results elsewhere (the runs table, an export) give the panel's uncertainties.
    void TheRunKeepsItsCrossingsUncertainty() {
        OpenedTake program(12);
        QVERIFY(program.opened);
        const KeptRun* run =
            program.Window().Document().Runs().Find(program.Window().Session().ShownRun());
        QVERIFY(run != nullptr);
        QVERIFY(run->run.CrossingUncertaintyA() != nullptr);
        const ExperimentResults elsewhere = ExperimentResultsOf(run->run);
        const ExperimentResults& shown = program.Panel().Results();
        QCOMPARE(elsewhere.results.size(), shown.results.size());
        for (std::size_t k = 0; k < shown.results.size(); ++k) {
            QCOMPARE(elsewhere.results[k].quantity, shown.results[k].quantity);
            QCOMPARE(elsewhere.results[k].uncertainty, shown.results[k].uncertainty);
        }
    }

    // The budget gives a mean's extremes to its value's digits: intervals of one second that
    // differ by a sample (23 us) do not read as one minimum and maximum of "1".
    void TheBudgetShowsTheSpreadOfTheValues() {
        OpenedTake program(0);
        const QString path = program.folder.filePath(QStringLiteral("jittered.wav"));
        QVERIFY(WriteGateTake(path, 9, 10.0, 2e-5).isEmpty());
        QVERIFY(program.Window().TryOpenDocument(path).isEmpty() && program.Settle());
        const QString budget = program.Panel().BudgetText();
        const QRegularExpression interval(QStringLiteral(
            "interval = [^\n]*\n[^\n]*\n    standard deviation [^,]+, minimum ([^,]+), "
            "maximum ([^\n]+)\n"));
        const QRegularExpressionMatch match = interval.match(budget);
        QVERIFY2(match.hasMatch(), qPrintable(budget));
        QVERIFY2(match.captured(1).toDouble() < match.captured(2).toDouble(), qPrintable(budget));
        QVERIFY2(match.captured(1) != match.captured(2), qPrintable(budget));
    }

    // A result that needs a parameter left at 0 says so in place of a value (never 0, inf or
    // nan); given the parameter, it is a number again.
    void AResultWithoutItsParameterSaysWhatItNeeds() {
        OpenedTake program(12);
        QVERIFY(program.opened);
        const struct {
            Experiment experiment;
            QString row;
        } cases[] = {
            {Experiment::Pendulum, QStringLiteral("g\tneeds the pendulum's length L\t")},
            {Experiment::PicketFence, QStringLiteral("a\tneeds the stripe spacing\t")},
            {Experiment::Pulley, QStringLiteral("alpha\tneeds the number of spokes\t")},
        };
        for (const auto& each : cases) {
            program.ChooseExperiment(each.experiment);
            QVERIFY(program.Settle());
            const QString shown = program.Shown();
            QVERIFY2(shown.contains(each.row), qPrintable(shown));
            QVERIFY2(program.Unfitted().isEmpty(), qPrintable(program.Unfitted()));
        }
        program.ChooseExperiment(Experiment::Pendulum);
        QVERIFY(program.Settle());
        program.Panel()
            .findChild<QDoubleSpinBox*>(QStringLiteral("pendulumLength"))
            ->setValue(0.64);
        const ExperimentResults::Result* g = program.Panel().Results().Find("g");
        QVERIFY(g != nullptr && g->value && *g->value > 0.0);
        QVERIFY2(!program.Shown().contains(QStringLiteral("needs")), qPrintable(program.Shown()));
        QVERIFY2(program.Unfitted().isEmpty(), qPrintable(program.Unfitted()));
    }

    // A hidden panel computes nothing; shown again, it shows at once the results of the run
    // that came meanwhile.
    void AHiddenPanelCatchesUpWhenShown() {
        OpenedTake program(0);
        program.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        program.Panel().hide();
        QVERIFY(program.Open(12));
        const ExperimentResults::Result* hidden = program.Panel().Results().Find("dark time");
        QVERIFY(hidden == nullptr || hidden->count == 0);
        program.Panel().show();
        const QString shown = program.Shown();
        QVERIFY2(shown.startsWith(QStringLiteral("dark time\t0.1000")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("\ts\t12\n")), qPrintable(shown));
        QVERIFY2(program.Unfitted().isEmpty(), qPrintable(program.Unfitted()));
    }

    // A change of a finished run's experiment parameter is a step of Edit > Undo: undo gives
    // the run its former length and the panel its former numbers, redo the new ones.
    void AChangeOfTheExperimentCanBeUndone() {
        OpenedTake program(12);
        QVERIFY(program.opened);
        MainWindow& window = program.Window();
        const int run = window.Session().ShownRun();
        QVERIFY(run > 0);
        program.ChooseExperiment(Experiment::Pendulum);
        QVERIFY(program.Settle());
        auto* length = program.Panel().findChild<QDoubleSpinBox*>(QStringLiteral("pendulumLength"));
        length->setValue(0.64);
        QVERIFY(program.Settle());
        const QString at64 = program.Shown();
        length->setValue(0.5);
        QVERIFY(program.Settle());
        const QString at50 = program.Shown();
        QVERIFY(at50 != at64);
        QCOMPARE(window.UndoStack().undoText(),
                 QStringLiteral("Change of run %1's experiment").arg(run));

        window.ExecuteCommand(EditUndo);
        QVERIFY(program.Settle());
        QCOMPARE(window.Document().Runs().Find(run)->run.experiment.pendulumLength.value, 0.64);
        QCOMPARE(program.Panel().Setup().pendulumLength.value, 0.64);
        QCOMPARE(program.Shown(), at64);
        window.ExecuteCommand(EditRedo);
        QVERIFY(program.Settle());
        QCOMPARE(window.Document().Runs().Find(run)->run.experiment.pendulumLength.value, 0.5);
        QCOMPARE(program.Shown(), at50);
        // Undo and redo themselves are no further steps.
        QCOMPARE(window.UndoStack().index(), window.UndoStack().count());
    }

    // Pendulum mode toggled over a recording opened under a chosen pendulum keeps the
    // experiment and its length: the opened run measures what was chosen.
    void PendulumModeKeepsTheChosenPendulumOfAnOpenedRecording() {
        OpenedTake program(0);
        program.ChooseExperiment(Experiment::Pendulum);
        program.Panel()
            .findChild<QDoubleSpinBox*>(QStringLiteral("pendulumLength"))
            ->setValue(0.64);
        const QString path = program.folder.filePath(QStringLiteral("take.wav"));
        QVERIFY(WriteGateTake(path, 12, 13.0).isEmpty());
        QVERIFY(program.Window().TryOpenDocument(path).isEmpty());
        QVERIFY(program.Settle());
        for (int toggle = 0; toggle < 2; ++toggle) {
            program.Window().Action(PendulumMode)->trigger();
            QVERIFY(program.Settle());
            QCOMPARE(program.Panel().Setup().experiment, Experiment::Pendulum);
            QCOMPARE(program.Panel().Setup().pendulumLength.value, 0.64);
            const KeptRun* run =
                program.Window().Document().Runs().Find(program.Window().Session().ShownRun());
            QVERIFY(run != nullptr);
            QCOMPARE(run->run.experiment.experiment, Experiment::Pendulum);
            QVERIFY2(program.Panel().Results().Find("g") != nullptr, qPrintable(program.Shown()));
        }
        QVERIFY(program.Window().Session().Settings().pendulum);
    }

    // A pendulum chosen for one gate does not carry over to two gates: their run measures the
    // Two gates experiment with every passage (pendulum mode would keep every second and lose
    // pairs), and the list offers for each setup only what it can measure.
    void TwoGatesMeasureTheTwoGatesExperiment() {
        OpenedTake program(0);
        program.ChooseExperiment(Experiment::Pendulum);
        SonotimeSession& session = program.Window().Session();
        QVERIFY(session.Settings().pendulum);
        ChangeSettings(program.Window(), [](RunSettings& s) {
            s.twoGates = true;
            s.gateDistance = 0.5;
        });
        QCOMPARE(program.Panel().Setup().experiment, Experiment::TwoGates);
        QCOMPARE(program.ExperimentBox().currentText(), QStringLiteral("Two gates"));
        QVERIFY(!session.Settings().pendulum);
        // What the next start takes.
        QVERIFY(KeptSettings().Run(RunSettings::Defaults()).twoGates);
        QCOMPARE(KeptSettings().Experiment({}).experiment, Experiment::TwoGates);
        const auto offered = [&](Experiment kind) {
            const auto& all = ExperimentSetup::All();
            const int index =
                static_cast<int>(std::find(all.begin(), all.end(), kind) - all.begin());
            return program.ExperimentBox().model()->flags(
                       program.ExperimentBox().model()->index(index, 0)) &
                   Qt::ItemIsEnabled;
        };
        QVERIFY(!offered(Experiment::Pendulum));
        QVERIFY(offered(Experiment::TwoGates));

        QVERIFY(session.StartMeasurement(false));
        QVERIFY(QTest::qWaitFor([&] { return session.ShownRun() != 0; }, 5000));
        session.StopMeasurement();
        const KeptRun* run = program.Window().Document().Runs().Find(session.ShownRun());
        QVERIFY(run != nullptr);
        QCOMPARE(run->run.experiment.experiment, Experiment::TwoGates);
        QVERIFY(!run->run.settings.pendulum);

        ChangeSettings(program.Window(), [](RunSettings& s) { s.twoGates = false; });
        QCOMPARE(program.Panel().Setup().experiment, Experiment::Gate);
        QVERIFY(!offered(Experiment::TwoGates));
        QVERIFY(offered(Experiment::Pendulum));
    }

    // Kept settings of a pendulum without pendulum mode, as an older start could leave them,
    // start in pendulum mode.
    void AKeptPendulumStartsInPendulumMode() {
        KeptSettings::Forget();
        {
            KeptSettings kept;
            kept.Keep(RunSettings::Defaults());
            ExperimentSetup pendulum;
            pendulum.experiment = Experiment::Pendulum;
            pendulum.pendulumLength = {0.64, 0.0};
            kept.Keep(pendulum);
        }
        OpenedTake program(0, false);
        QCOMPARE(program.Panel().Setup().experiment, Experiment::Pendulum);
        QVERIFY(program.Window().Session().Settings().pendulum);
    }

    // Pendulum chosen while the simulated gate runs without pendulum mode: the live results
    // are whole periods from every second passage, never half periods (nor doubled ones), with
    // a note saying so. At the stop the run is analysed again over whole periods, as the
    // command line analyses its sound, and gives the same periods for the same passages.
    void APendulumChosenWhileMeasuringIsTimedOverWholePeriods() {
        OpenedTake program(0);
        SonotimeSession& session = program.Window().Session();
        QVERIFY(session.StartMeasurement(false));
        QTRY_VERIFY_WITH_TIMEOUT(session.GateA().risingCount >= 7, 15000);
        program.ChooseExperiment(Experiment::Pendulum);
        QVERIFY(!session.Settings().pendulum);
        const ExperimentResults::Result live = *program.Panel().Results().Find("period");
        QVERIFY(live.value);
        QVERIFY2(std::abs(*live.value - 1.6) < 0.01, qPrintable(QString::number(*live.value)));
        QVERIFY(live.count >= 3);
        const auto* note = program.Panel().findChild<QLabel*>(QStringLiteral("modeNote"));
        QVERIFY(note != nullptr && !note->isHidden());
        QVERIFY2(note->text().contains(QStringLiteral("every second passage")),
                 qPrintable(note->text()));

        session.StopMeasurement();
        QTRY_VERIFY_WITH_TIMEOUT(session.Settings().pendulum, 5000);
        QVERIFY(program.Settle());
        const KeptRun* run = program.Window().Document().Runs().Find(session.ShownRun());
        QVERIFY(run != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(run->run.tables.pendulumMode, 10000);
        QVERIFY(run->run.settings.pendulum);
        QCOMPARE(run->run.experiment.experiment, Experiment::Pendulum);
        QVERIFY(note->isHidden());
        const ExperimentResults::Result* period = program.Panel().Results().Find("period");
        QVERIFY(period != nullptr && period->value);
        const auto periods = std::count_if(
            run->run.tables.intervals.begin(), run->run.tables.intervals.end(),
            [](double interval) { return std::isfinite(interval) && interval > 0.0; });
        QCOMPARE(period->count, static_cast<int>(periods));
        QVERIFY2(std::abs(*period->value - 1.6) < 0.01,
                 qPrintable(QString::number(*period->value)));
        // The first periods of the analysed run are the ones the live results were made of.
        CrossingTables first = run->run.tables;
        const auto passages = static_cast<std::size_t>(live.count) + 1;
        QVERIFY(first.entryTimes.size() >= passages);
        first.entryTimes.resize(passages);
        first.intervals.resize(passages - 1);
        first.exitTimes.resize(std::min(first.exitTimes.size(), passages));
        first.speeds.resize(std::min(first.speeds.size(), passages));
        const ExperimentResults again = ExperimentResults::Of(
            first, run->run.experiment, {}, nullptr, session.Capture().ClockUncertainty());
        QCOMPARE(again.Find("period")->count, live.count);
        QCOMPARE(*again.Find("period")->value, *live.value);
    }

    // The reverse: a picket fence chosen while a pendulum is measured in pendulum mode needs
    // every passage, so it shows no rate until the stop, which analyses the run again with
    // every passage.
    void AResultNeedingEveryPassageWaitsForTheStopOfAPendulumModeRun() {
        OpenedTake program(0);
        SonotimeSession& session = program.Window().Session();
        program.ChooseExperiment(Experiment::Pendulum);
        QVERIFY(session.Settings().pendulum);
        QVERIFY(session.StartMeasurement(false));
        QTRY_VERIFY_WITH_TIMEOUT(session.GateA().risingCount >= 4, 15000);
        program.ChooseExperiment(Experiment::PicketFence);
        QVERIFY(session.Settings().pendulum);
        for (const ExperimentResults::Result& result : program.Panel().Results().results) {
            QVERIFY2(!result.value, result.quantity.c_str());
            QCOMPARE(result.WhyNoValue(), std::string("needs every passage, not pendulum mode"));
        }
        QVERIFY(program.Panel().Results().plot.points.empty());
        const auto* note = program.Panel().findChild<QLabel*>(QStringLiteral("modeNote"));
        QVERIFY(note != nullptr && !note->isHidden());
        QVERIFY2(note->text().startsWith(QStringLiteral("Results after Stop")),
                 qPrintable(note->text()));

        session.StopMeasurement();
        QTRY_VERIFY_WITH_TIMEOUT(!session.Settings().pendulum, 5000);
        QVERIFY(program.Settle());
        QTRY_VERIFY_WITH_TIMEOUT(!program.Panel().Results().plot.points.empty(), 10000);
        QCOMPARE(program.Panel().Results().Find("a")->WhyNoValue(),
                 std::string("needs the stripe spacing"));
        QVERIFY(note->isHidden());
    }
};

}  // namespace

std::unique_ptr<QObject> MakeResultsPanelTest() {
    return std::make_unique<ResultsPanelTest>();
}

}  // namespace sonotime::testing

#include "ResultsPanelTest.moc"
