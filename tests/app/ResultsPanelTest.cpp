#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "GateTake.h"
#include "MainWindow.h"
#include "ResultsPanel.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"

namespace sonotime::testing {
namespace {

using namespace command;

// The window as it starts, with a gate's take of `passages` passages opened and analysed.
struct OpenedTake {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};
    QTemporaryDir folder;
    bool opened = false;

    explicit OpenedTake(int passages) {
        CommandLine commandLine;
        commandLine.source = "demo";
        QString error;
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
        const QString path = folder.filePath(QStringLiteral("take.wav"));
        opened = WriteGateTake(path, passages, passages + 1.0).isEmpty() &&
                 Window().TryOpenDocument(path).isEmpty() && Settle();
    }
    ~OpenedTake() { Window().Session().StopMeasurement(); }

    MainWindow& Window() { return *app.MainFrame(); }
    ResultsPanel& Panel() { return Window().Results(); }
    QTableWidget& Table() {
        return *Panel().findChild<QTableWidget*>(QStringLiteral("resultsTable"));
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
};

}  // namespace

std::unique_ptr<QObject> MakeResultsPanelTest() {
    return std::make_unique<ResultsPanelTest>();
}

}  // namespace sonotime::testing

#include "ResultsPanelTest.moc"
