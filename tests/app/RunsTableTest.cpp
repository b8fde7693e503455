// The results over runs in the window: the runs table with each run's value and result, the
// graph and the law fitted, the same as the command line's, and every edit undoable and saved.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "../PendulumRuns.h"
#include "AppTestSuites.h"
#include "CommandIds.h"
#include "DocumentFile.h"
#include "ExportDialog.h"
#include "KeptSettings.h"
#include "MainWindow.h"
#include "ReportPages.h"
#include "RunsTablePanel.h"
#include "SonotimeApp.h"
#include "SonotimeSession.h"
#include "UserPrompts.h"
#include "VariedQuantity.h"
#include "XvfbServer.h"

namespace sonotime::testing {
namespace {

using namespace command;
using Column = RunsTablePanel::Column;

struct Program {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    SonotimeApp app{engine, settings};

    explicit Program(const QString& document) {
        CommandLine commandLine;
        commandLine.source = "demo";
        commandLine.document = document;
        QString error;
        // A fresh profile for every window: nothing one test leaves is another's start.
        KeptSettings::Forget();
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

// What `sonotime-cli ARGUMENTS` prints, as rows of tab-separated cells.
std::vector<std::vector<std::string>> CliTable(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(SONOTIME_CLI), arguments);
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
        qWarning("%s", cli.readAllStandardError().constData());
        return {};
    }
    return TabSeparatedCells(cli.readAllStandardOutput().toStdString());
}

// The dialogs of Qt in place of the test's answers while it lives, but for the messages and the
// question whether to save, which stay the test's.
class RealFileDialogs {
  public:
    RealFileDialogs() : kept(UserPrompts::Current()) {
        UserPrompts& prompts = UserPrompts::Current();
        prompts = UserPrompts::QtDialogs();
        prompts.showMessage = kept.showMessage;
        prompts.askToSaveChanges = kept.askToSaveChanges;
    }
    ~RealFileDialogs() { UserPrompts::Current() = kept; }
    RealFileDialogs(const RealFileDialogs&) = delete;
    RealFileDialogs& operator=(const RealFileDialogs&) = delete;

  private:
    UserPrompts kept;
};

// What a file dialog showed when it opened: its title, the folder it began in and the name in
// its name field.
struct FileDialogSeen {
    QString title;
    QString folder;
    QString name;
};

// Answers the dialogs as they open: the export's choice with OK, a file dialog with the next of
// `answers` (a path to choose, or empty to cancel), noting what each file dialog showed.
class DialogAnswers : public QObject {
  public:
    explicit DialogAnswers(QStringList answers) : answers(std::move(answers)) {
        connect(&poll, &QTimer::timeout, this, [this] { Answer(); });
        poll.start(5);
    }
    QList<FileDialogSeen> seen;

  private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* choice = qobject_cast<ExportDialog*>(modal)) {
            choice->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.append({files->windowTitle(), files->directory().absolutePath(),
                         name != nullptr ? name->text() : QString()});
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(answer);
                static_cast<QDialog*>(files)->accept();  // QFileDialog's own, as OK does
            }
        }
    }
    QStringList answers;
    QTimer poll;
};

double Number(const QString& text) {
    bool ok = false;
    const double value = text.section(' ', 0, 0).toDouble(&ok);
    return ok ? value : std::nan("");
}

// Two numbers as far apart as the coarser of their printed forms allows.
bool SameNumber(double a, double b, double relative = 1e-5) {
    return std::abs(a - b) <= relative * std::max(std::abs(a), std::abs(b));
}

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
                     DocumentFile::Save(document.toStdString(), PendulumRuns(), nullptr, length)),
                 QString());
    }

    // The table and the fit of the window are the command line's for the same document, and the
    // pendulums of five lengths give g within its uncertainty.
    void TheWindowShowsWhatTheCommandLinePrints() {
        Program program(document);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(program.Panel().QuantityField().text(), QStringLiteral("L [m]"));
        QCOMPARE(program.Panel().Law(), RunsLaw::Square);
        QCOMPARE(program.Table().rowCount(), 5);
        QCOMPARE(program.Table().horizontalHeaderItem(Column::ValueColumn)->text(),
                 QStringLiteral("L [m]"));

        const auto rows = CliTable({"runs", document, "--table", "results", "--fit", "square"});
        QVERIFY(rows.size() >= 6);
        const auto& names = rows[0];
        const auto column = [&](const char* name) {
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                            names.begin());
        };
        for (int r = 0; r < 5; ++r) {
            const auto& cli = rows[static_cast<std::size_t>(r) + 1];
            QCOMPARE(program.Cell(r, Column::RunColumn),
                     QString::fromStdString(cli[column("run")]));
            QVERIFY(SameNumber(Number(program.Cell(r, Column::ValueColumn)),
                               std::stod(cli[column("value")])));
            QVERIFY(SameNumber(Number(program.Cell(r, Column::ValueUncertaintyColumn)),
                               std::stod(cli[column("uncertainty")])));
            QVERIFY2(SameNumber(Number(program.Cell(r, Column::ResultColumn)),
                                std::stod(cli[column("result")])),
                     qPrintable(program.Cell(r, Column::ResultColumn)));
            QVERIFY2(SameNumber(Number(program.Cell(r, Column::ResultUncertaintyColumn)),
                                std::stod(cli[column("result uncertainty")]), 0.05),
                     qPrintable(program.Cell(r, Column::ResultUncertaintyColumn)));
            QCOMPARE(program.Table().item(r, Column::InGraphColumn)->checkState(), Qt::Checked);
            // These runs kept no sound: their uncertainty cannot hold the crossing times' part,
            // and the cell says so rather than pass for the whole.
            const QTableWidgetItem* uncertainty =
                program.Table().item(r, Column::ResultUncertaintyColumn);
            QVERIFY(uncertainty->font().italic());
            QVERIFY2(uncertainty->toolTip().startsWith(
                         QStringLiteral("Without the crossing times' own part")),
                     qPrintable(uncertainty->toolTip()));
        }

        const RunsFit& fit = program.Panel().Graph().fit;
        QVERIFY2(fit.problem.empty(), fit.problem.c_str());
        QVERIFY(fit.derived && fit.derived->uncertainty);
        QVERIFY(std::abs(fit.derived->value - PendulumG) < 2 * *fit.derived->uncertainty);
        std::optional<double> cliG;
        for (const auto& row : rows) {
            if (row.size() > 3 && row[1] == "g") {
                cliG = std::stod(row[2]);
            }
        }
        QVERIFY(cliG);
        QVERIFY(SameNumber(*cliG, fit.derived->value));
    }

    // Edit > Copy (Ctrl+C) while the runs table has the focus puts its rows on the clipboard for a
    // spreadsheet: the header and a row a run, tab-separated, the cells the command line's
    // results table has.
    void CopyTakesTheRunsTablesRows() {
        Program program(document);
        program.Window().show();
        QVERIFY(QTest::qWaitForWindowActive(&program.Window()));
        program.Table().setFocus();
        program.Table().setCurrentCell(2, Column::ValueColumn);
        QApplication::clipboard()->clear();
        QTest::keyClick(&program.Table(), Qt::Key_C, Qt::ControlModifier);
        QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.endsWith(QStringLiteral("\r\n  ")), qPrintable(copied));
        copied.chop(2);
        copied.remove('\r');

        const auto cli = CliTable({"runs", document, "--table", "results", "--fit", "square"});
        QVERIFY(cli.size() >= 6);
        const auto rows = TabSeparatedCells(copied.toStdString());
        QCOMPARE(rows.size(), std::size_t{6});
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QCOMPARE(rows[r], cli[r]);
        }
    }

    // Export..., Save As and Open begin in the open document's folder and offer its name with
    // the format's ending; without a document, in the folder last chosen in one.
    void TheFileDialogsBeginInTheDocumentsFolder() {
        RealFileDialogs dialogs;
        const QString other = folder.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        const QString exported = other + QStringLiteral("/lesson.xlsx");
        DialogAnswers answers({exported});
        {
            Program program(document);
            program.Trigger(FileExport);
            QVERIFY(QFileInfo::exists(exported));
            program.Trigger(FileSaveAs);
            program.Trigger(FileOpen);
            program.Trigger(FileNew);
            program.Trigger(FileSaveAs);
            program.Trigger(FileOpen);
        }
        const QString here = QFileInfo(document).absolutePath();
        QCOMPARE(answers.seen.size(), 5);
        const QList<FileDialogSeen> expected = {
            {QStringLiteral("Export"), here, QStringLiteral("pendulums.xlsx")},
            {QStringLiteral("Save As"), here, QStringLiteral("pendulums.sonotime")},
            {QStringLiteral("Open"), here, QString()},
            {QStringLiteral("Save As"), other, QStringLiteral("Untitled.sonotime")},
            {QStringLiteral("Open"), other, QString()},
        };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(answers.seen[i].title, expected[i].title);
            QCOMPARE(answers.seen[i].folder, expected[i].folder);
            QCOMPARE(answers.seen[i].name, expected[i].name);
        }
        // A window with neither begins in the working folder.
        Program fresh{QString()};
        fresh.Trigger(FileSaveAs);
        QCOMPARE(answers.seen.size(), 6);
        QCOMPARE(answers.seen[5].folder, QDir::currentPath());
    }

    // While a panel's spin box or line edit has the focus, the window's keys still work (Ctrl+E
    // exports), but for those the field edits with: Ctrl+Z and Ctrl+C in a line edit are the
    // field's own and leave the window's steps and tables alone.
    void TheWindowsKeysWorkFromAPanelsFields() {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // The key bindings under which a line edit takes Ctrl+E for itself.
            QVERIFY(QKeySequence::keyBindings(QKeySequence::MoveToEndOfLine)
                        .contains(QKeySequence(Qt::CTRL | Qt::Key_E)));
        }
        Program program(document);
        program.Window().show();
        // Without a window manager (a bare X server) the window asks for the focus itself.
        QVERIFY(QTest::qWaitForWindowExposed(&program.Window()));
        program.Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.Window()));
        int exports = 0;
        UserPrompts::Current().chooseExport = [&](QWidget*, bool, const QString&) {
            ++exports;
            return UserPrompts::ExportRequest{};
        };
        auto* length =
            program.Window().findChild<QDoubleSpinBox*>(QStringLiteral("pendulumLength"));
        QVERIFY(length != nullptr && length->isVisible());
        length->setFocus();
        QTest::keyClick(length, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(exports, 1);

        program.Type(1, Column::ValueColumn, QStringLiteral("0.45"));
        QVERIFY(program.Window().UndoStack().canUndo());
        QLineEdit& quantity = program.Panel().QuantityField();
        quantity.setFocus();
        QTest::keyClick(&quantity, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(exports, 2);
        QTest::keyClick(&quantity, Qt::Key_End);
        QTest::keyClicks(&quantity, QStringLiteral("x"));
        QCOMPARE(quantity.text(), QStringLiteral("L [m]x"));
        QTest::keyClick(&quantity, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(quantity.text(), QStringLiteral("L [m]"));
        QCOMPARE(program.Cell(1, Column::ValueColumn), QStringLiteral("0.45"));
        quantity.selectAll();
        QTest::keyClick(&quantity, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("L [m]"));
    }

    // The same under X11's key bindings, where a line edit takes Ctrl+E for the end of its line:
    // the test above in a process of its own, its window on an X server of its own.
    void TheWindowsKeysWorkFromAPanelsFieldsUnderX11() {
        XvfbServer server;
        QVERIFY2(server.Start(), server.Error().c_str());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("RunsTableTest"),
                     QStringLiteral("TheWindowsKeysWorkFromAPanelsFields")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("PASS   : sonotime::testing::RunsTableTest::"
                                 "TheWindowsKeysWorkFromAPanelsFields()"),
                 output.constData());
    }

    // A run without a result says why in its result cell, as its results panel does: the
    // parameter it lacks, or too few passages.
    void ARunWithoutAResultSaysWhy() {
        std::vector<Run> runs = PendulumRuns();
        runs[0].experiment.experiment = Experiment::PicketFence;  // the spacing never entered
        runs[0].settings.pendulum = runs[0].tables.pendulumMode = false;
        runs[1].tables.entryTimes.resize(1);
        runs[1].tables.exitTimes.resize(1);
        runs[1].tables.speeds.resize(1);
        runs[1].tables.intervals.clear();
        const QString lacking = folder.filePath("lacking.sonotime");
        QCOMPARE(QString::fromStdString(DocumentFile::Save(lacking.toStdString(), runs)),
                 QString());
        Program program(lacking);
        QCOMPARE(program.Cell(0, Column::ResultColumn),
                 QStringLiteral("a: needs the stripe spacing"));
        QCOMPARE(program.Cell(1, Column::ResultColumn),
                 QStringLiteral("period: not enough passages"));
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
