// The results over runs in the window: the runs table with each run's value and result, the
// graph and the law fitted, the same as the command line's, and every edit undoable and saved.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "DocumentFile.h"
#include "MainWindow.h"
#include "ReportPages.h"
#include "RunsTablePanel.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "UserPrompts.h"
#include "VariedQuantity.h"

namespace sonotime::testing {
namespace {

using namespace command;
using Column = RunsTablePanel::Column;

constexpr double TrueG = 9.81;

// Pendulums of five lengths: twenty periods each of the length's true period, off by a small
// known scatter, and each run's length entered with its uncertainty.
std::vector<Run> Pendulums() {
    const double lengths[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    const double scatter[] = {0.0011, -0.0007, 0.0004, -0.0012, 0.0008};
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i) {
        Run run;
        run.number = i + 1;
        run.settings.sampleRate = 44100;
        run.settings.pendulum = true;
        run.experiment.experiment = Experiment::Pendulum;
        run.experiment.pendulumLength = {lengths[i], 0.001};
        run.startTime = Run::StartTime(std::chrono::milliseconds(1'798'000'000'000LL + i * 60'000));
        run.tables.pendulumMode = true;
        const double period = 2.0 * std::numbers::pi * std::sqrt(lengths[i] / TrueG);
        double t = 0.3;
        for (int k = 0; k <= 20; ++k) {
            run.tables.entryTimes.push_back(t);
            run.tables.exitTimes.push_back(t + 0.02);
            run.tables.speeds.push_back(1.0);
            // The periods scatter around the run's own (the pendulum's with its offset).
            const double next = period + scatter[i] + ((k % 2) != 0 ? 0.0004 : -0.0004);
            if (k < 20) {
                run.tables.intervals.push_back(next);
            }
            t += next;
        }
        run.lengthFrames = static_cast<std::int64_t>((t + 1.0) * 44100);
        run.variedValue = Measured{lengths[i], 0.002};
        runs.push_back(std::move(run));
    }
    return runs;
}

struct Program {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};

    explicit Program(const QString& document) {
        CommandLine commandLine;
        commandLine.source = "demo";
        commandLine.document = document;
        QString error;
        if (!app.InitInstance(commandLine, error)) {
            qFatal("start-up failed: %s", qPrintable(error));
        }
        Window().Action(ViewRunsTable)->trigger();
    }
    MainWindow& Window() { return *app.MainFrame(); }
    RunsTablePanel& Panel() { return Window().RunsTable(); }
    QTableWidget& Table() { return Panel().Table(); }
    QString Cell(int row, int column) { return Table().item(row, column)->text(); }
    // Types `text` into the cell as a user does: the cell chosen, the text typed, Return.
    void Type(int row, int column, const QString& text) {
        QTableWidget& table = Table();
        table.setFocus();
        table.setCurrentCell(row, column);
        table.editItem(table.item(row, column));
        auto* editor = table.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    // The editor commits after the key, and the table takes the edit after that.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }
    void Trigger(int id) { Window().Action(id)->trigger(); }
};

class RunsTableTest : public QObject {
    Q_OBJECT

    QStringList messages;
    QString fileToSave;
    QTemporaryDir folder;
    QString document;

  private Q_SLOTS:
    void init() {
        messages.clear();
        UserPrompts& prompts = UserPrompts::Current();
        prompts.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        prompts.chooseFileToSave = [this](QWidget*, const QString&) { return fileToSave; };
        prompts.askToSaveChanges = [](QWidget*, const QString&) {
            return UserPrompts::SaveChoice::Discard;
        };
        document = folder.filePath("pendulums.sonotime");
        const VariedQuantity length{"L", "m"};
        QCOMPARE(QString::fromStdString(
                     DocumentFile::Save(document.toStdString(), Pendulums(), nullptr, length)),
                 QString());
    }

    // Pendulums of five lengths give g within its uncertainty.
    void PendulumsOfFiveLengthsGiveG() {
        Program program(document);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(program.Panel().QuantityField().text(), QStringLiteral("L [m]"));
        QCOMPARE(program.Panel().Law(), RunsLaw::Square);
        QCOMPARE(program.Table().rowCount(), 5);
        QCOMPARE(program.Table().horizontalHeaderItem(Column::ValueColumn)->text(),
                 QStringLiteral("L [m]"));

        for (int r = 0; r < 5; ++r) {
            QCOMPARE(program.Cell(r, Column::RunColumn), QString::number(r + 1));
            QCOMPARE(program.Table().item(r, Column::InGraphColumn)->checkState(), Qt::Checked);
        }
        QCOMPARE(program.Cell(4, Column::ValueColumn), QStringLiteral("1"));
        QCOMPARE(program.Cell(4, Column::ValueUncertaintyColumn), QStringLiteral("0.002"));
        QVERIFY2(program.Cell(4, Column::ResultColumn).endsWith(" s"),
                 qPrintable(program.Cell(4, Column::ResultColumn)));
        const RunsFit& fit = program.Panel().Graph().fit;
        QVERIFY2(fit.problem.empty(), fit.problem.c_str());
        QVERIFY(fit.derived && fit.derived->uncertainty);
        QVERIFY(std::abs(fit.derived->value - TrueG) < 2 * *fit.derived->uncertainty);
    }

    // A value typed with the locale's decimal comma, an uncertainty, a run ticked out of the
    // graph and the quantity renamed: each marks the document changed, each undoes and redoes,
    // and Save keeps them all. What is not a number, or not a quantity, is refused and says so.
    void EditsUndoAndSaveWithTheDocument() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString saved = folder.filePath("edited.sonotime");
        {
            Program program(document);
            program.Type(1, Column::ValueColumn, QStringLiteral("0,45"));
            QCOMPARE(program.Cell(1, Column::ValueColumn), QStringLiteral("0.45"));
            QVERIFY(program.Window().windowTitle().contains('*'));
            program.Type(1, Column::ValueUncertaintyColumn, QStringLiteral("0.005"));
            program.Table().item(2, Column::InGraphColumn)->setCheckState(Qt::Unchecked);
            Program::Settle();
            QCOMPARE(program.Panel().Graph().fit.used, 4);

            program.Type(3, Column::ValueColumn, QStringLiteral("zwei"));
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].contains("\"zwei\" is not a number"), qPrintable(messages[0]));
            QCOMPARE(program.Cell(3, Column::ValueColumn), QStringLiteral("0.8"));
            program.Type(3, Column::ValueColumn, QStringLiteral("-1e300"));
            QCOMPARE(messages.size(), 2);
            QCOMPARE(program.Cell(3, Column::ValueColumn), QStringLiteral("0.8"));

            program.Trigger(EditUndo);  // the tick
            QCOMPARE(program.Table().item(2, Column::InGraphColumn)->checkState(), Qt::Checked);
            program.Trigger(EditUndo);  // the uncertainty
            QCOMPARE(program.Cell(1, Column::ValueUncertaintyColumn), QStringLiteral("0.002"));
            program.Trigger(EditUndo);  // the value
            QCOMPARE(program.Cell(1, Column::ValueColumn), QStringLiteral("0.4"));
            for (int i = 0; i < 3; ++i) {
                program.Trigger(EditRedo);
            }
            QCOMPARE(program.Cell(1, Column::ValueColumn), QStringLiteral("0.45"));
            QCOMPARE(program.Table().item(2, Column::InGraphColumn)->checkState(), Qt::Unchecked);

            QLineEdit& quantity = program.Panel().QuantityField();
            quantity.setText(QStringLiteral("length ["));
            Q_EMIT quantity.editingFinished();
            QCOMPARE(messages.size(), 3);
            QCOMPARE(quantity.text(), QStringLiteral("L [m]"));
            quantity.setText(QStringLiteral("l [cm]"));
            Q_EMIT quantity.editingFinished();
            QCOMPARE(program.Window().Document().Quantity(), (VariedQuantity{"l", "cm"}));
            program.Trigger(EditUndo);
            QCOMPARE(quantity.text(), QStringLiteral("L [m]"));
            program.Trigger(EditRedo);

            fileToSave = saved;
            program.Trigger(FileSaveAs);
            QCOMPARE(messages.size(), 3);
        }
        QLocale::setDefault(before);
        const DocumentFile::Opened opened = DocumentFile::Open(saved.toStdString());
        QCOMPARE(QString::fromStdString(opened.error), QString());
        QCOMPARE(opened.quantity, (VariedQuantity{"l", "cm"}));
        QCOMPARE(opened.runs.size(), std::size_t{5});
        QCOMPARE(opened.runs[1].variedValue, (std::optional<Measured>{Measured{0.45, 0.005}}));
        QVERIFY(opened.runs[2].leftOutOfGraph);
        QCOMPARE(opened.runs[3].variedValue, (std::optional<Measured>{Measured{0.8, 0.002}}));
    }
};

}  // namespace

std::unique_ptr<QObject> MakeRunsTableTest() {
    return std::make_unique<RunsTableTest>();
}

}  // namespace sonotime::testing

#include "RunsTableTest.moc"
