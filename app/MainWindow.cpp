/*
 * Builds the main window around one document of runs and one measuring session, and turns a table
 * of commands into its menu items, buttons and keys. A triggered command goes to ExecuteCommand,
 * which asks the command's rule about a fresh Snapshot, calls the handler, then updates the
 * actions and stores settings that changed. Undoable steps are pairs of closures on one stack;
 * they find their run by its number, so opening or starting a document clears the stack. Nothing
 * is read from or written to the per-user settings until KeepSettings has been called. The running
 * flag is asked before closing, opening a document and undoing, since these would disturb a
 * measurement.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <iterator>

#include "AboutDialog.h"
#include "AudioSource.h"
#include "Classroom.h"
#include "ClockCalibrationDialog.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DocumentFile.h"
#include "ExportLayoutFor.h"
#include "FieldShortcuts.h"
#include "FileReplacement.h"
#include "HelpWindow.h"
#include "LambdaCommand.h"
#include "LockKeyState.h"
#include "OptionsDialog.h"
#include "ResultsPanel.h"
#include "RunListPanel.h"
#include "RunReport.h"
#include "RunWorkbook.h"
#include "RunsReport.h"
#include "RunsTablePanel.h"
#include "SaveProgress.h"
#include "SonotimeSession.h"
#include "SonotimeView.h"
#include "SoundChannelFile.h"
#include "ToolbarPictures.h"
#include "UserPrompts.h"

namespace sonotime {
namespace {

// The commands that change the settings a shown run is analysed with.
bool ChangesSettings(int id) {
    using namespace command;
    // ExecuteCommand compares the settings before and after the handler only for these ids. A
    // command that changes settings but is not listed here still works, but leaves no undo step
    // for a finished run.
    switch (id) {
        case Options:
        case InvertAmplitude:
        case PendulumMode:
        case RawData:
        case MeasureAverages:
        case command::FourierAmplitude:
        case command::FmDemodulation:
        case command::AutoThreshold:
            return true;
        default:
            return false;
    }
}

const char* const ProgramName = "Sonotime";
const char* const CloseGuardMessage = "Please stop the measurement before closing the application.";

// The lock-key indicators and the toolbar follow changes nobody tells the window about (a key
// pressed in another program) at this pace; the eye needs no more.
constexpr int IdleRefreshMilliseconds = 500;

// Reads the row's key texts in Qt's portable form, which does not depend on the user's language.
// An absent key must be an empty string, not null, because the first character is read unchecked.
// The first key in the list is the action's primary one.
QList<QKeySequence> ShortcutsOf(const CommandRow& row) {
    QList<QKeySequence> keys;
    for (const char* text : {row.shortcut, row.otherShortcut}) {
        if (*text != '\0') {
            keys.append(QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText));
        }
    }
    return keys;
}

// The status bar's words for the source, as a command line names it, and the processing mode.
QString SourceName(const std::string& source) {
    if (source == AudioSource::SoundCard) {
        return QStringLiteral("default input");
    }
    if (source == AudioSource::Demo) {
        return QStringLiteral("simulated gate");
    }
    // What is neither of the two constants is taken as a file path, and only its last part is
    // shown: "/lab/monday/fall.wav" becomes "fall.wav".
    return QFileInfo(QString::fromStdString(source)).fileName();
}

QString ModeName(ProcessingMode mode) {
    switch (mode) {
        case ProcessingMode::Raw:
            return QStringLiteral("raw");
        case ProcessingMode::Average:
            return QStringLiteral("averages");
        case ProcessingMode::FourierAmplitude:
            return QStringLiteral("Fourier amplitude");
        case ProcessingMode::FmDemodulation:
            return QStringLiteral("FM demodulation");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that checks enumerations can point out a new mode that has no name yet.
    return QString();
}

QLabel* MakeIndicator(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(text));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Measured from the same word for each label, so CAP and NUM get the minimum width of SCRL
    // plus 8 pixels and the boxes match.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
    // Dimmed until the window system says the key is on.
    label->setEnabled(false);
    return label;
}

// "Leave out passage 3" or "Take passage 3 back in" (as the N column numbers it) for one
// passage, a general name for more.
QString LeftOutStepText(const LeftOutPassages& before, const LeftOutPassages& after) {
    std::vector<int> changed;
    // Keeps the numbers found in just one of the two sets: {2, 5} and {2, 5, 7} give {7}, so the
    // text is "Leave out passage 7"; {2, 5} and {5} give {2}, so it is "Take passage 2 back in".
    // The algorithm needs both ranges in ascending order, and begin and end from the same
    // container, so Numbers() has to return a reference to a sorted one.
    std::set_symmetric_difference(before.Numbers().begin(), before.Numbers().end(),
                                  after.Numbers().begin(), after.Numbers().end(),
                                  std::back_inserter(changed));
    if (changed.size() != 1) {
        return QStringLiteral("Change of the passages left out");
    }
    return (after.Contains(changed[0]) ? QStringLiteral("Leave out passage %1")
                                       : QStringLiteral("Take passage %1 back in"))
        .arg(changed[0]);
}

}  // namespace

// The order of construction matters. Actions come before the menus and toolbar that look them up,
// and the session comes before the view and the panels, which take a reference to it. Connections
// to the session's signals and the idle timer come last, when everything their slots touch exists.
MainWindow::MainWindow(MeasurementEngine& engine, AcquisitionSettings& settings, std::string source,
                       QWidget* parent)
    : QMainWindow(parent), settings(settings) {
    recentFiles.Load();
    // The menu and toolbar layouts name commands by id, so each id they hold needs a row in the
    // table, and its action must exist before BuildMenus and BuildToolbar run.
    for (const CommandRow& row : CommandTable()) {
        actions.insert(row.id, MakeAction(row));
    }
    BuildMenus();
    BuildToolbar();
    BuildStatusBar();
    // Without this Qt sends the window no drag events, and dragEnterEvent and dropEvent are not
    // reached.
    setAcceptDrops(true);
    // The session's construction gives the settings and the detectors their defaults.
    session = std::make_unique<SonotimeSession>(engine, settings, std::move(source), this);
    session->SetRuns(&document.Runs());
    view = new SonotimeView(*session, this);
    setCentralWidget(view);
    connect(view, &SonotimeView::runValuesWanted, session.get(),
            &SonotimeSession::HoldShownRunValues);
    runPanel = new RunListPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, runPanel);
    connect(runPanel, &RunListPanel::runChosen, this, [this](int number) {
        session->ShowRun(number);
        OnRunsChanged();
    });
    // The Delete key in the list deletes as Edit > Delete run does: a step Edit > Undo takes back.
    connect(runPanel, &RunListPanel::deleteRequested, this, [this](int number) {
        // This path calls DeleteRun directly and so skips the rule ExecuteCommand would ask; the
        // check for a running measurement has to be made here. The member is named through this
        // because the constructor's parameter of the same name hides it and is not captured.
        if (!this->settings.running.load()) {
            DeleteRun(number);
        }
    });

    resultsPanel = new ResultsPanel(*session, document.Runs(), this);
    addDockWidget(Qt::RightDockWidgetArea, resultsPanel);
    connect(resultsPanel, &ResultsPanel::experimentChanged, this, &MainWindow::UpdateTitle);
    connect(resultsPanel, &ResultsPanel::leftOutChanged, this, [this] {
        // One copy of the set is taken so that both iterators below come from the same container.
        const auto rows = resultsPanel->LeftOut().Numbers();
        view->SetLeftOutRows(std::vector<int>(rows.begin(), rows.end()));
        UpdateCommandStates();
    });
    connect(resultsPanel, &ResultsPanel::leftOutEdited, this,
            [this](const LeftOutPassages& before) {
                // The signal brings the state before the edit, and the panel already holds the one
                // after it. The step is therefore only pushed, not carried out again.
                PushLeftOutStep(before, resultsPanel->LeftOut());
            });
    connect(resultsPanel, &ResultsPanel::experimentEdited, this,
            [this](int run, const ExperimentSetup& before) {
                // Setup() is read at once, while the panel still holds the edited experiment; the
                // run number comes with the signal, so that undo can show that run again later.
                PushExperimentStep(run, before, resultsPanel->Setup());
            });
    // Del leaves the chosen passage out while the table has the focus; elsewhere the key stays
    // the field's or the run list's.
    QAction* leaveOut = Action(command::LeaveOut);
    leaveOut->setShortcutContext(Qt::WidgetShortcut);
    // With the widget context, a key works only while a widget that holds the action has the
    // focus. MakeAction added the action to the window alone, so the view needs it as well.
    view->addAction(leaveOut);
    connect(view, &SonotimeView::passageMenuWanted, this, [this, leaveOut](const QPoint& global) {
        // The item's wording and whether it is enabled depend on the passage just chosen, so both
        // are settled before the menu is built.
        UpdateCommandStates();
        QMenu menu(this);
        menu.addAction(leaveOut);
        menu.exec(global);
    });
    connect(session.get(), &SonotimeSession::passageChosen, this, &MainWindow::UpdateCommandStates);

    // Below the display, shown from the View menu: most lessons never vary a quantity.
    runsTable = new RunsTablePanel(
        document,
        [this](const QString& text, std::function<void()> undo, std::function<void()> redo) {
            PushUndo(text, std::move(undo), std::move(redo));
            // Undo's keys and button wait for the rule to enable them.
            UpdateCommandStates();
        },
        this);
    addDockWidget(Qt::BottomDockWidgetArea, runsTable);
    // Hidden is only the default: restoreState in KeepSettings shows the table again if the kept
    // layout had it open.
    runsTable->hide();
    connect(runsTable, &RunsTablePanel::documentChanged, this, &MainWindow::UpdateTitle);
    connect(resultsPanel, &ResultsPanel::experimentChanged, runsTable, &RunsTablePanel::Refresh);
    connect(resultsPanel, &ResultsPanel::crossingsKept, runsTable, &RunsTablePanel::Refresh);
    connect(runsTable, &QDockWidget::visibilityChanged, this, &MainWindow::UpdateCommandStates);

    classroom = new Classroom(*session, document.Runs(), this);

    // The window's keys work from a panel's fields too, but for the edit commands a field has
    // of its own.
    QList<QKeySequence> windowKeys;
    for (const CommandRow& row : CommandTable()) {
        using namespace command;
        if (row.id != EditCopy && row.id != EditCut && row.id != EditPaste && row.id != EditUndo &&
            row.id != EditRedo) {
            windowKeys << ShortcutsOf(row);
        }
    }
    qApp->installEventFilter(new FieldShortcuts(*this, std::move(windowKeys)));
    // Copy takes the runs table's rows while it has the focus.
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::UpdateCommandStates);

    RebuildRecentFileItems();
    UpdateTitle();
    // Snapshot reads the session and the view without a null check, so the first full update has
    // to wait until both are made.
    UpdateCommandStates();

    SonotimeSession* measured = session.get();
    connect(measured, &SonotimeSession::runStateChanged, this, &MainWindow::UpdateCommandStates);
    connect(measured, &SonotimeSession::runStateChanged, this, &MainWindow::UpdateRunText);
    connect(measured, &SonotimeSession::runStateChanged, this, &MainWindow::OnRunsChanged);
    connect(measured, &SonotimeSession::runsChanged, this, &MainWindow::OnRunsChanged);
    connect(measured, &SonotimeSession::runReanalysed, runsTable, &RunsTablePanel::Refresh);
    connect(measured, &SonotimeSession::valuesArrived, this, &MainWindow::UpdateCommandStates);
    connect(measured, &SonotimeSession::lossChanged, this, &MainWindow::ShowLossStatus);
    connect(measured, &SonotimeSession::statusNote, this, &MainWindow::ShowStatusNote);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &MainWindow::OnSessionCloseRequest);

    auto* idleRefresh = new QTimer(this);
    connect(idleRefresh, &QTimer::timeout, this, [this] {
        UpdateLockKeyIndicators();
        UpdateCommandStates();
    });
    idleRefresh->start(IdleRefreshMilliseconds);
}

MainWindow::~MainWindow() {
    // The focus moves while the window goes; the commands' rules must not read it then.
    disconnect(qApp, nullptr, this, nullptr);
    // Closing hides the docks and bars, which would note a layout change on a window half gone.
    for (QDockWidget* panel : findChildren<QDockWidget*>()) {
        // A null signal and a null slot cut each connection from the panel to this window. That
        // includes the lambdas made in KeepSettings, because they were connected with this window
        // as their context.
        disconnect(panel, nullptr, this, nullptr);
    }
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        disconnect(bar, nullptr, this, nullptr);
    }
    // Still null when KeepSettings was not called.
    if (layoutChange != nullptr) {
        layoutChange->stop();
    }
    // The view and the classroom show the session's engines: they go first.
    delete classroom;
    // Children left to Qt are deleted by the base class's destructor, which runs after members
    // such as the session have gone. A child deleted by hand leaves its parent's list, so it is
    // not deleted a second time.
    delete view;
    // The runs table reads the document, which goes before the docks are hidden.
    delete runsTable;
}

// Makes the action for one row of the command table. It is checkable only if the row has a rule
// for its mark, which is what UpdateCommandStates relies on before it asks that rule. The icon
// name must be an empty string, not null, where a command has no picture.
QAction* MainWindow::MakeAction(const CommandRow& row) {
    auto* action = new QAction(QString::fromUtf8(row.text), this);
    action->setObjectName(QStringLiteral("command%1").arg(row.id));
    action->setData(row.id);
    action->setStatusTip(QString::fromLatin1(row.prompt));
    action->setToolTip(QString::fromLatin1(row.tip));
    action->setIconText(QString::fromLatin1(row.tip));
    if (*row.icon != '\0') {
        action->setIcon(QIcon(ToolbarPicturePath(row.icon)));
    }
    action->setShortcuts(ShortcutsOf(row));
    action->setCheckable(row.checked != nullptr);
    // Menus show the item text's own shortcut; the icon belongs to the toolbar only.
    action->setIconVisibleInMenu(false);
    // The closure keeps the id rather than the row; ExecuteCommand looks the row up again at each
    // trigger.
    const int id = row.id;
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    // Keys of commands on no menu or button must still reach the window.
    addAction(action);
    return action;
}

void MainWindow::BuildMenus() {
    for (const MenuLayout& layout : MenuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(layout.title));
        for (const int id : layout.items) {
            if (id == Separator) {
                menu->addSeparator();
            } else {
                menu->addAction(actions.value(id));
            }
        }
        // The rules run before the menu opens.
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
        // The first menu of the layout is taken as the File menu and receives the recent files, so
        // File has to stay first in MenuBarLayout. Its second connection rebuilds those items each
        // time the menu opens.
        if (fileMenu == nullptr) {
            fileMenu = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::RebuildRecentFileItems);
        }
    }
}

void MainWindow::BuildToolbar() {
    toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
    // saveState and restoreState recognise a toolbar by its object name. With another name, a kept
    // layout would no longer put it back where the user had it.
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(true);
    toolbar->setFloatable(true);
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const int id : ToolbarLayout()) {
        if (id == Separator) {
            toolbar->addSeparator();
        } else {
            toolbar->addAction(actions.value(id));
        }
    }
    addToolBar(Qt::TopToolBarArea, toolbar);
}

void MainWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    // A prompt (a temporary message) hides this while an item or button is highlighted.
    readyText = new QLabel(QStringLiteral("Ready"), bar);
    readyText->setObjectName(QStringLiteral("readyText"));
    bar->addWidget(readyText, 1);

    // While a measurement runs: where its sound comes from, the rate and the mode.
    runText = new QLabel(bar);
    runText->setObjectName(QStringLiteral("runText"));
    runText->hide();
    // A temporary message covers ordinary status bar widgets but not permanent ones, so the run,
    // the notes and the losses stay readable while a command's prompt is shown.
    bar->addPermanentWidget(runText);

    noteText = new QLabel(bar);
    noteText->setObjectName(QStringLiteral("noteText"));
    noteText->hide();
    bar->addPermanentWidget(noteText);
    lossText = new QLabel(bar);
    lossText->setObjectName(QStringLiteral("lossText"));
    lossText->hide();
    bar->addPermanentWidget(lossText);

    capsIndicator = MakeIndicator("CAP", bar);
    numIndicator = MakeIndicator("NUM", bar);
    scrollIndicator = MakeIndicator("SCRL", bar);
    bar->addPermanentWidget(capsIndicator);
    bar->addPermanentWidget(numIndicator);
    bar->addPermanentWidget(scrollIndicator);
    UpdateLockKeyIndicators();
}

// Runs the command with this id: rule, handler, undo step where one is due, then the refresh. An
// id without a row, or a row without a handler, does nothing.
void MainWindow::ExecuteCommand(int id) {
    const CommandRow* row = FindCommand(id);
    if (row == nullptr || row->handler == nullptr) {
        return;
    }
    // The rule is asked again here: the state may have changed since the action was last
    // updated, and a disabled command never reaches its handler.
    if (!row->IsEnabled(Snapshot())) {
        // Qt flips a checkable action's mark before it sends triggered. For a refused command the
        // update puts the mark back to what the state says.
        UpdateCommandStates();
        return;
    }
    // A command that changes the settings while a finished run is shown analyses that run again:
    // the change can be undone.
    const int shown = session->ShownRun();
    // Settled before the handler runs, because the handler may itself start a measurement or show
    // another run.
    const bool finishedShown = ChangesSettings(id) && !settings.running.load() && shown > 0;
    const RunSettings before = session->Settings();
    row->handler(*this);
    // Asked again after the handler: if a measurement has started or another run is shown, the two
    // sets of settings no longer describe the same run and must not become one step.
    if (finishedShown && !settings.running.load() && session->ShownRun() == shown) {
        const RunSettings after = session->Settings();
        // A cancelled dialog, or one confirmed without a change, leaves the settings equal and
        // adds no step.
        if (after != before) {
            // Shows the run first where needed, since SetSettings acts on whatever the session
            // shows at that moment. Undo and redo are not among the ids of ChangesSettings, so
            // restoring does not push a further step.
            const auto restore = [this, shown](const RunSettings& runSettings) {
                if (session->ShownRun() != shown) {
                    session->ShowRun(shown);
                }
                session->SetSettings(runSettings);
            };
            PushUndo(
                QStringLiteral("Change of run %1's settings").arg(shown),
                [restore, before] { restore(before); }, [restore, after] { restore(after); });
        }
    }
    UpdateCommandStates();
    // Covers changes for which no signal connected in KeepSettings was sent; it writes only what
    // differs, so calling it after each command costs little.
    KeepChangedSettings();
}

// Gathers the facts the commands' rules are asked about, in one value. ExecuteCommand and
// UpdateCommandStates both use it, so an item that looks enabled and the check made at its trigger
// follow the same rules.
CommandState MainWindow::Snapshot() const {
    CommandState state;
    state.running = settings.running.load();
    state.processingMode = session->Settings().processingMode;
    state.amplitudeInverted = session->Settings().invert;
    state.view = view->State();
    state.pendulum = session->Settings().pendulum;
    state.hasData = session->HasData();
    state.runsTableFocused = runsTable != nullptr && runsTable->TableHasFocus();
    state.shownRun = session->ShownRun();
    state.chosenPassage = session->ChosenPassage();
    // A chosen passage counts from 1, with 0 for none, while the passages left out are numbered
    // from 0: passage 4 is looked up as 3. The test for a positive number keeps -1 from being
    // looked up.
    state.chosenLeftOut = state.chosenPassage > 0 && resultsPanel != nullptr &&
                          resultsPanel->LeftOut().Contains(state.chosenPassage - 1);
    // With no run shown, or the shown one not in the list, the result is null and there is no
    // sound to save.
    const KeptRun* shown = document.Runs().Find(state.shownRun);
    state.shownRunHasSound = shown != nullptr && !shown->running && shown->run.SoundAtHand();
    for (const KeptRun& kept : document.Runs().Runs()) {
        state.finishedRuns += kept.running ? 0 : 1;
    }
    // The stack may hold steps during a measurement, but they can switch the shown run, its
    // settings or the list, so undo and redo wait until it has stopped.
    state.canUndo = undoStack.canUndo() && !state.running;
    state.canRedo = undoStack.canRedo() && !state.running;
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole window is not on screen yet, and the menu mark would be wrong.
    state.toolbarVisible = toolbar != nullptr && !toolbar->isHidden();
    state.statusBarVisible = !statusBar()->isHidden();
    state.runsTableVisible = runsTable != nullptr && !runsTable->isHidden();
    return state;
}

void MainWindow::UpdateCommandStates() {
    const CommandState state = Snapshot();
    for (const CommandRow& row : CommandTable()) {
        QAction* action = actions.value(row.id);
        action->setEnabled(row.IsEnabled(state));
        if (action->isCheckable()) {
            // setChecked sends toggled but not triggered, so bringing the marks up to date here
            // does not run any command.
            action->setChecked(row.IsChecked(state));
        }
    }
    // The item names what Del would do to the chosen passage now. The part after the tab is the
    // key column of the menu. FindCommand's result is used unchecked, so the table must keep its
    // LeaveOut row.
    actions.value(command::LeaveOut)
        ->setText(state.chosenLeftOut ? QStringLiteral("Take back &in\tDel")
                                      : QString::fromUtf8(FindCommand(command::LeaveOut)->text));
}

bool MainWindow::CanCloseFrame() {
    if (settings.running.load()) {
        UserPrompts::Current().showMessage(this, QString::fromLatin1(CloseGuardMessage));
        return false;
    }
    return true;
}

// Puts the values kept from the last start into the session, the panels and the view, then begins
// to store changes. The present values serve as the defaults for whatever is not kept. Returns
// whether the window's geometry was restored, so the caller can tell if the window still needs a
// place. Call it once, after construction: a second call would connect the signals again.
bool MainWindow::KeepSettings() {
    kept = std::make_unique<KeptSettings>();
    session->SetSettings(kept->Run(session->Settings()));
    resultsPanel->Choose(kept->Experiment(resultsPanel->Setup()));
    view->SetState(kept->View(view->State()));
    const WindowLayout layout = kept->Window();
    const bool placed = !layout.geometry.isEmpty() && restoreGeometry(layout.geometry);
    // Every panel and toolbar by its object name: one the state does not know stays as made.
    if (!layout.state.isEmpty()) {
        restoreState(layout.state);
    }
    statusBar()->setVisible(layout.statusBar);
    // A floating panel shown before the window would lie beneath it once the window appears.
    connect(
        view, &SonotimeView::firstPainted, this,
        [this] {
            for (QDockWidget* panel : findChildren<QDockWidget*>()) {
                if (panel->isFloating() && panel->isVisible()) {
                    panel->raise();
                }
            }
        },
        Qt::SingleShotConnection);

    // Read back from the parts that took the values, not from what was loaded, so that later
    // comparisons start from what is in use. Writing all four groups at once also puts the
    // defaults into the settings.
    keptRun = session->Settings();
    keptSetup = resultsPanel->Setup();
    keptView = KeptSettings::KeptPart(view->State());
    keptLayout = Layout();
    kept->Keep(keptRun);
    kept->Keep(keptSetup);
    kept->Keep(keptView);
    kept->Keep(keptLayout);

    SonotimeSession* measured = session.get();
    connect(measured, &SonotimeSession::shownDataChanged, this, &MainWindow::KeepChangedSettings);
    connect(measured, &SonotimeSession::runsChanged, this, &MainWindow::KeepChangedSettings);
    connect(resultsPanel, &ResultsPanel::setupChanged, this, &MainWindow::KeepChangedSettings);
    layoutChange = new QTimer(this);
    layoutChange->setSingleShot(true);
    layoutChange->setInterval(IdleRefreshMilliseconds);
    connect(layoutChange, &QTimer::timeout, this, &MainWindow::KeepChangedSettings);
    // Each start begins the wait anew, so a drag that sends many events leads to one write: with
    // moves at 0, 100 and 200 ms, the layout is stored at 700 ms.
    const auto changed = [this] { layoutChange->start(); };
    // Finds the panels that exist now. One made after this call would not be watched, and moving
    // it would be stored only with the next change of something else.
    for (QDockWidget* panel : findChildren<QDockWidget*>()) {
        connect(panel, &QDockWidget::visibilityChanged, this, changed);
        connect(panel, &QDockWidget::topLevelChanged, this, changed);
        connect(panel, &QDockWidget::dockLocationChanged, this, changed);
    }
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        connect(bar, &QToolBar::visibilityChanged, this, changed);
        connect(bar, &QToolBar::topLevelChanged, this, changed);
    }
    return placed;
}

// The values follow the order of WindowLayout's members. isHidden is used because it gives the
// right answer even when the window itself is not showing.
WindowLayout MainWindow::Layout() const {
    return {saveGeometry(), saveState(), !statusBar()->isHidden()};
}

// Compares the four groups with the copies written last and writes only those that differ, which
// makes it cheap enough to be the slot for many signals. It does nothing until KeepSettings has
// made the store.
void MainWindow::KeepChangedSettings() {
    if (kept == nullptr) {
        return;
    }
    if (session->Settings() != keptRun) {
        keptRun = session->Settings();
        kept->Keep(keptRun);
    }
    if (resultsPanel->Setup() != keptSetup) {
        keptSetup = resultsPanel->Setup();
        kept->Keep(keptSetup);
    }
    // Where the table was scrolled, or the chart zoomed, belongs to the run shown.
    if (const ViewState shown = KeptSettings::KeptPart(view->State()); shown != keptView) {
        keptView = shown;
        kept->Keep(keptView);
    }
    if (const WindowLayout layout = Layout(); layout != keptLayout) {
        keptLayout = layout;
        kept->Keep(keptLayout);
    }
}

// Only watches for moves, resizes and changes of the window's state, then passes each event on to
// QMainWindow, which does the real handling. Events that come before KeepSettings find no timer
// and are not noted.
bool MainWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (layoutChange != nullptr) {
                layoutChange->start();
            }
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The measurement is asked about first: while one runs, the close is refused and the question
    // about saving never appears.
    if (CanCloseFrame() && MaySaveChanges()) {
        // A move or resize within the last half second may still be waiting in the layout timer
        // and would be lost with the window.
        KeepChangedSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

// Called when the desktop session ends, as at a logout. While a measurement runs it cancels that
// end. The message may appear only if the session manager allows interaction, and that permission
// has to be given back with release.
void MainWindow::OnSessionCloseRequest(QSessionManager& manager) {
    if (!settings.running.load()) {
        return;
    }
    if (manager.allowsInteraction()) {
        UserPrompts::Current().showMessage(this, QString::fromLatin1(CloseGuardMessage));
        manager.release();
    }
    manager.cancel();
}

// Opens a recording or a document and returns an empty text, or the reason it failed. It asks and
// shows nothing itself; OpenDocument adds the questions and the message.
QString MainWindow::TryOpenDocument(const QString& path) {
    if (DocumentFile::Classify(path.toStdString()) == DocumentFile::FileKind::Recording) {
        const QString error = session->OpenRecording(path);
        if (error.isEmpty()) {
            // Stored as an absolute path, so the entry still leads to the file when the program is
            // started from another folder.
            recentFiles.Add(QFileInfo(path).absoluteFilePath());
            RebuildRecentFileItems();
        }
        return error;
    }
    if (settings.running.load()) {
        return QStringLiteral("Please stop the measurement before opening a document.");
    }
    const QString error = document.OnOpenDocument(path);
    if (error.isEmpty()) {
        // The steps were made on the runs that have gone.
        undoStack.clear();
        recentFiles.Add(document.PathName());
        RebuildRecentFileItems();
        session->ShowLastRun();
        OnRunsChanged();
    }
    return error;
}

void MainWindow::OfferRecovery() {
    RunList& list = document.Runs();
    const std::vector<Run>& found = list.Recoverable();
    if (found.empty()) {
        return;
    }
    // The count and the time are taken from the list of found runs before the answer empties or
    // uses it; the reference is not read after that.
    const auto count = static_cast<int>(found.size());
    // The time in the question is the start of the first run found, in local time: two runs from a
    // quarter to eleven give "Recover 2 runs from 10:45?".
    const QDateTime since =
        QDateTime::fromMSecsSinceEpoch(found.front().startTime.time_since_epoch().count())
            .toLocalTime();
    const QString question = QStringLiteral("Recover %1 %2 from %3?")
                                 .arg(count)
                                 .arg(count == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                                 .arg(since.toString(QStringLiteral("HH:mm")));
    if (!UserPrompts::Current().askToRecover(this, question)) {
        list.DiscardRecoverable();
        return;
    }
    list.Recover();
    session->ShowLastRun();
    OnRunsChanged();
}

// Takes exactly one local file. Several files, or a web address, leave the event unaccepted, and
// Qt then offers no drop.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) {
        event->acceptProposedAction();
        OpenDocument(urls.front().toLocalFile());
    }
}

// True means the caller may let the present runs go. Choosing Save counts only if the save
// succeeded: a cancelled file dialog or a failed write returns false, and the runs stay.
bool MainWindow::MaySaveChanges() {
    if (!document.Modified()) {
        return true;
    }
    switch (UserPrompts::Current().askToSaveChanges(this, document.Title())) {
        case UserPrompts::SaveChoice::Save:
            return SaveDocument();
        case UserPrompts::SaveChoice::Discard:
            return true;
        case UserPrompts::SaveChoice::Cancel:
            break;
    }
    return false;
}

bool MainWindow::OpenDocument(const QString& path) {
    // A recording joins the runs held, so nothing is lost and nothing needs asking.
    const bool recording =
        DocumentFile::Classify(path.toStdString()) == DocumentFile::FileKind::Recording;
    // During a measurement the question about saving is left out, because TryOpenDocument refuses
    // to open a document then anyway.
    if (!recording && !settings.running.load() && !MaySaveChanges()) {
        return false;
    }
    const QString error = TryOpenDocument(path);
    if (!error.isEmpty()) {
        UserPrompts::Current().showMessage(this, error);
        return false;
    }
    return true;
}

void MainWindow::OnFileNew() {
    if (!MaySaveChanges()) {
        return;
    }
    document.OnNewDocument();
    // The steps were made on the runs that have gone.
    undoStack.clear();
    // While a measurement runs, the shown run is left alone.
    if (!settings.running.load()) {
        session->ShowNoRun();
    }
    OnRunsChanged();
    view->RepaintErasing();
}

void MainWindow::OnFileOpen() {
    const QString path = UserPrompts::Current().chooseFileToOpen(this, DialogFolder());
    if (!path.isEmpty()) {
        NoteDialogFolder(path);
        OpenDocument(path);
    }
}

void MainWindow::OnFileSave() {
    SaveDocument();
}

bool MainWindow::SaveDocument() {
    if (document.PathName().isEmpty()) {
        const QString path = UserPrompts::Current().chooseFileToSave(
            this, SuggestedPath(QStringLiteral(".sonotime")));
        // Called before the test for an empty path, which is harmless: NoteDialogFolder ignores a
        // cancelled dialog.
        NoteDialogFolder(path);
        return !path.isEmpty() && SaveDocumentAs(path);
    }
    return SaveDocumentAs(document.PathName());
}

void MainWindow::OnFileSaveAs() {
    const QString path =
        UserPrompts::Current().chooseFileToSave(this, SuggestedPath(QStringLiteral(".sonotime")));
    if (!path.isEmpty()) {
        NoteDialogFolder(path);
        SaveDocumentAs(path);
    }
}

void MainWindow::OnSaveRecording() {
    const KeptRun* shown = document.Runs().Find(session->ShownRun());
    if (shown == nullptr || shown->running || !shown->run.SoundAtHand()) {
        return;
    }
    // A non-empty text is the reason this run's sound cannot be saved; it is shown before the user
    // is asked for a file name.
    if (const QString refusal = SonotimeSession::GappedSoundRefusal(shown->run);
        !refusal.isEmpty()) {
        UserPrompts::Current().showMessage(this, refusal);
        return;
    }
    // A document titled "fall.sonotime" with run 3 shown suggests "fall run 3.wav" in the dialog's
    // folder.
    const QString suggested = SuggestedPath(QStringLiteral(" run %1.wav").arg(shown->run.number));
    const QString path = UserPrompts::Current().chooseSoundToSave(this, suggested);
    if (path.isEmpty()) {
        return;
    }
    NoteDialogFolder(path);
    // Channel and gates come from the settings kept in the run, not from the session's, which may
    // have changed since it was measured.
    const std::string error =
        WriteSoundChannel(shown->run.sound.file.string(), shown->run.settings.channel,
                          path.toStdString(), shown->run.settings.twoGates);
    if (!error.empty()) {
        UserPrompts::Current().showMessage(
            this, QStringLiteral("Cannot save %1: %2.")
                      .arg(QDir::toNativeSeparators(path), QString::fromStdString(error)));
    }
}

void MainWindow::OnFileExport() {
    const KeptRun* shown = document.Runs().Find(session->ShownRun());
    const bool hasShownRun = shown != nullptr && !shown->running;
    const UserPrompts::ExportRequest request =
        UserPrompts::Current().chooseExport(this, hasShownRun, SuggestedPath(QString()));
    if (request.path.isEmpty()) {
        return;
    }
    NoteDialogFolder(request.path);
    std::vector<Run> runs;
    // Without a finished run on show there is nothing single to export, so all finished runs are
    // written whatever the request says.
    if (request.choice.allRuns || !hasShownRun) {
        runs = document.Runs().FinishedRuns();
    } else {
        runs.push_back(shown->run);
    }
    // All runs of a document that varies a quantity take their results over runs along.
    std::optional<ResultsOverRuns> overRuns;
    if (runs.size() > 1 && !document.Quantity().Empty()) {
        overRuns = ResultsOverRuns{document.Quantity(), runsTable->Law()};
    }
    // The results over runs are passed by address, or as null when there are none. They are local
    // to this method, so the pointer is good only during the call.
    const std::string error = ExportRuns(request.path.toStdString(), runs, request.choice.format,
                                         overRuns ? &*overRuns : nullptr);
    if (!error.empty()) {
        UserPrompts::Current().showMessage(this, QString::fromStdString(error));
    }
}

// Gives an empty report when no run is shown or the shown one is still being measured.
ReportContent MainWindow::ShownRunReport() const {
    const KeptRun* shown = document.Runs().Find(session->ShownRun());
    if (shown == nullptr || shown->running) {
        return {};
    }
    ReportContent content = RunReportContent(document.Title().toStdString(), shown->run);
    // A document whose runs vary a quantity prints their results, fit and graph after the run's.
    if (!document.Quantity().Empty()) {
        AddRunsToReport(content, document.Runs().FinishedRuns(), document.Quantity(),
                        runsTable->Law());
    }
    return content;
}

void MainWindow::OnDeleteRun() {
    DeleteRun(session->ShownRun());
}

// Takes the run out of the session at once and leaves a step that can bring it back. If the
// session gives no run for this number, nothing happened and no step is pushed.
void MainWindow::DeleteRun(int number) {
    std::optional<KeptRun> taken = session->TakeRun(number);
    if (!taken) {
        return;
    }
    // The run waits here, its sound in the cache folder, for an undo; once no undo can bring it
    // back (the steps are cleared), its sound goes.
    struct DeletedRun {
        KeptRun kept;
        RunList& runs;
        // True while the run is held here and not in the list. Undo sets it to false, so that
        // destroying the step does not discard the sound of a run the list holds again.
        bool out = true;
        ~DeletedRun() {
            if (out) {
                runs.Discard(kept);
            }
        }
    };
    // Both closures share one object, since std::function copies what it holds and the run must
    // exist once. It is destroyed with the last closure, when the stack is cleared or drops the
    // step. It refers to the document's run list, so that list has to outlive it.
    auto deleted = std::shared_ptr<DeletedRun>(new DeletedRun{std::move(*taken), document.Runs()});
    PushUndo(
        QStringLiteral("Delete run %1").arg(number),
        [this, deleted] {
            session->RestoreRun(deleted->kept);
            deleted->out = false;
        },
        [this, deleted, number] {
            // The run is taken afresh rather than reusing the old copy: it may have been given
            // another experiment or other settings since it was restored.
            if (auto again = session->TakeRun(number)) {
                deleted->kept = std::move(*again);
                deleted->out = true;
            }
        });
}

// The caller has to carry the step out before pushing it, because the redo that QUndoStack makes
// at the push is skipped. A push also drops steps that were undone and not redone, and frees what
// their closures hold.
void MainWindow::PushUndo(const QString& text, std::function<void()> undo,
                          std::function<void()> redo) {
    undoStack.push(new LambdaCommand(text, std::move(undo), std::move(redo)));
}

void MainWindow::OnUndo() {
    undoStack.undo();
    view->RepaintErasing();
}

void MainWindow::OnRedo() {
    undoStack.redo();
    view->RepaintErasing();
}

// Changes a copy and sets it as a whole, so the view gets one new state. The parameter is a plain
// function pointer: a lambda passed here cannot capture anything.
void MainWindow::ChangeView(void (*change)(ViewState& state)) {
    ViewState state = view->State();
    change(state);
    view->SetState(state);
}

void MainWindow::OnOptions() {
    RunSettings edited = session->Settings();
    // A recording's run is analysed at its own rate, which the dialog shows.
    const KeptRun* shown = document.Runs().Find(session->ShownRun());
    // 0 stands for no finished run on show.
    const std::int32_t shownRate =
        shown != nullptr && !shown->running ? shown->run.settings.sampleRate : 0;
    // The dialog edits a copy, so cancelling leaves the session untouched. The undo step is made
    // by ExecuteCommand, which compares the settings after this handler returns.
    if (RunOptionsDialog(this, edited, shownRate)) {
        session->SetSettings(edited);
    }
}

// Prefers the document's own folder, then the one last chosen in a dialog, then the current
// folder.
QString MainWindow::DialogFolder() const {
    if (!document.PathName().isEmpty()) {
        return QFileInfo(document.PathName()).absolutePath();
    }
    return lastDialogFolder.isEmpty() ? QDir::currentPath() : lastDialogFolder;
}

// Only the last suffix of the title is replaced: "fall.v2.sonotime" with the ending ".wav" gives
// "fall.v2.wav". An empty ending, as the export passes, gives the name without a suffix.
QString MainWindow::SuggestedPath(const QString& ending) const {
    return QDir(DialogFolder()).filePath(QFileInfo(document.Title()).completeBaseName() + ending);
}

void MainWindow::NoteDialogFolder(const QString& chosen) {
    if (!chosen.isEmpty()) {
        lastDialogFolder = QFileInfo(chosen).absolutePath();
    }
}

void MainWindow::OnCopy() {
    // While the results table or the runs table has the focus, Copy takes its rows.
    if (resultsPanel->TableHasFocus()) {
        resultsPanel->CopyResults();
        return;
    }
    if (runsTable->TableHasFocus()) {
        runsTable->CopyRows();
        return;
    }
    session->CopyToClipboard(ExportLayoutFor(view->State()));
}

void MainWindow::OnRunsChanged() {
    runPanel->Refresh(document.Runs(), session->ShownRun(), settings.running.load());
    runsTable->Refresh();
    UpdateTitle();
    UpdateCommandStates();
}

// Writes the finished runs to this path, after the checks that need the user: a run still being
// measured, a read-only file, and a file changed by another save. Returns true only once the file
// is written, which MaySaveChanges relies on before runs are dropped.
bool MainWindow::SaveDocumentAs(const QString& path) {
    // The run being measured is not finished: a save holds only the runs before it.
    int measuring = 0;
    for (const KeptRun& each : document.Runs().Runs()) {
        if (each.running) {
            measuring = each.run.number;
        }
    }
    // With only the running run in the document the file would hold nothing, so the save is
    // refused. When finished runs exist they are saved, and the message after the save names the
    // one left out.
    if (measuring != 0 && document.Runs().FinishedRuns().empty()) {
        UserPrompts::Current().showMessage(
            this, QStringLiteral("Nothing is saved: Run %1 is being measured and is not finished. "
                                 "Stop the measurement, then save.")
                      .arg(measuring));
        return false;
    }
    const QString name = QDir::toNativeSeparators(path);
    // A read-only document stays as its owner meant it; the runs can go to another file.
    if (IsReadOnly(path.toStdString())) {
        if (!UserPrompts::Current().askYesNo(
                this,
                QStringLiteral("%1 is read-only. Save the runs under another name?").arg(name))) {
            return false;
        }
        const QString other = UserPrompts::Current().chooseFileToSave(this, path);
        // The new name goes through all checks again. Choosing the same read-only file ends the
        // save, as it would otherwise bring up the same question once more.
        return !other.isEmpty() && other != path && SaveDocumentAs(other);
    }
    // Another window or program saved the document since: replacing it drops what it wrote.
    bool replaceChanged = false;
    if (document.ChangedElsewhere(path)) {
        if (!UserPrompts::Current().askYesNo(
                this, QStringLiteral("%1 was changed since it was opened here (another window or "
                                     "program saved it). Replace it with these runs, and lose "
                                     "what that save wrote?")
                          .arg(name))) {
            return false;
        }
        // Carries the user's consent on to OnSaveDocument.
        replaceChanged = true;
    }
    // The runs' sound is encoded in the background: what is not done yet, and the writing,
    // are waited for behind a dialog.
    SaveProgress progress(this, QFileInfo(path).fileName());
    // False ends the save before OnSaveDocument is called, so the file is not touched.
    if (!progress.WaitForEncoding(document.Runs())) {
        return false;
    }
    const QString error = document.OnSaveDocument(
        path, replaceChanged,
        [&progress](const std::function<std::string()>& write) { return progress.Write(write); });
    if (!error.isEmpty()) {
        UserPrompts::Current().showMessage(this, error);
        return false;
    }
    if (measuring != 0) {
        UserPrompts::Current().showMessage(
            this, QStringLiteral("%1 holds the finished runs. Run %2, being measured, is not in "
                                 "it: save again once the measurement is stopped.")
                      .arg(name)
                      .arg(measuring));
    }
    recentFiles.Add(document.PathName());
    RebuildRecentFileItems();
    UpdateTitle();
    return true;
}

void MainWindow::RebuildRecentFileItems() {
    QAction* placeholder = actions.value(command::RecentFile);
    for (QAction* item : recentFileItems) {
        fileMenu->removeAction(item);
        // Deleted later, not now: opening a recent file rebuilds this list from within the
        // triggered signal of one of these very items. The path that OpenRecentFile still reads
        // lives in that item's closure.
        item->deleteLater();
    }
    recentFileItems.clear();
    const QStringList& files = recentFiles.Files();
    // "Recent File" stands grayed in the menu only while the list is empty.
    placeholder->setVisible(files.isEmpty());
    for (int i = 0; i < files.size(); ++i) {
        // A copy of its own for the closure, since the list of files changes while the items
        // exist.
        const QString path = files[i];
        auto* item = new QAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)), fileMenu);
        item->setStatusTip(placeholder->statusTip());
        connect(item, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
        // Inserting each item before the placeholder keeps the list's order. The placeholder marks
        // the spot and so stays in the menu even when it is hidden.
        fileMenu->insertAction(placeholder, item);
        recentFileItems.append(item);
    }
}

void MainWindow::OpenRecentFile(const QString& path) {
    // Checked before OpenDocument, so the user is not asked to save changes for a file that is not
    // there.
    if (!QFile::exists(path)) {
        recentFiles.Remove(path);
        RebuildRecentFileItems();
        UserPrompts::Current().showMessage(
            this, QStringLiteral("Cannot open %1: the file no longer exists. It has been removed "
                                 "from the list of recent files.")
                      .arg(QDir::toNativeSeparators(path)));
        return;
    }
    OpenDocument(path);
}

// The parts go in with one call of arg, so a title that happens to contain "%2" is not taken for a
// placeholder. Unsaved runs give, for example, "fall.sonotime* - Sonotime".
void MainWindow::UpdateTitle() {
    // A star marks runs that are in no file yet.
    setWindowTitle(QStringLiteral("%1%2 - %3")
                       .arg(document.Title(), document.Modified() ? QStringLiteral("*") : QString(),
                            QLatin1String(ProgramName)));
}

// Made at the first use and then kept, so paper and margins chosen in the page setup hold for the
// preview and for later prints.
QPrinter& MainWindow::Printer() {
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *printer;
}

void MainWindow::OnFilePrint() {
    QPrintDialog dialog(&Printer(), this);
    if (dialog.exec() == QDialog::Accepted) {
        view->Print(Printer(), ShownRunReport());
    }
}

void MainWindow::OnFilePrintPreview() {
    QPrintPreviewDialog preview(&Printer(), this);
    // Qt's default size leaves no room for the page.
    preview.resize(size() * 4 / 5);
    // The preview asks for its pages again whenever its layout changes. The report is built once
    // here and kept in the closure, so each painting shows the same content.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, report = ShownRunReport()](QPrinter* page) { view->Print(*page, report); });
    preview.exec();
}

void MainWindow::OnFilePrintSetup() {
    QPageSetupDialog dialog(&Printer(), this);
    // The result is not needed: an accepted dialog has already written its choices into the shared
    // printer.
    dialog.exec();
}

void MainWindow::OnAppExit() {
    // Goes through closeEvent, so a running measurement or a cancelled save still keeps the window
    // open.
    close();
}

void MainWindow::OnAppAbout() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::OnHelpGuide() {
    // One help window is made and used again; the calls below bring it to the front when it is
    // already open behind this one.
    if (helpWindow == nullptr) {
        helpWindow = new HelpWindow(this);
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::OnViewToolbar() {
    // A hidden bar is shown and a shown one hidden; isHidden is already the wanted new state.
    toolbar->setVisible(toolbar->isHidden());
}

void MainWindow::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
    // KeepSettings watches panels and toolbars only, so a change of the status bar is stored from
    // here.
    KeepChangedSettings();
}

void MainWindow::OnViewRunsTable() {
    runsTable->setVisible(runsTable->isHidden());
}

void MainWindow::OnCalibrateClock() {
    ClockCalibrationDialog dialog(session->Settings().sampleRate, this);
    dialog.exec();
}

void MainWindow::OnLeaveOut() {
    // Passages count from 1 and rows from 0, so passage 4 is row 3; with none chosen, 0 becomes -1
    // and nothing happens.
    const int row = session->ChosenPassage() - 1;
    if (row < 0) {
        return;
    }
    const LeftOutPassages before = resultsPanel->LeftOut();
    LeftOutPassages after = before;
    // Turns the row's mark over, so the same command leaves a passage out and takes it back.
    after.Set(row, !before.Contains(row));
    resultsPanel->SetLeftOut(after);
    PushLeftOutStep(before, after);
}

void MainWindow::PushExperimentStep(int run, const ExperimentSetup& before,
                                    const ExperimentSetup& after) {
    // While undo or redo sets the panel, the panel's own signal leads back here; the flag keeps
    // that from becoming a new step, which would also throw away the steps waiting for redo.
    if (restoringExperiment) {
        return;
    }
    // Undo and redo choose the run's experiment in the panel again, which writes it into the
    // run; that choice is not a step of its own.
    const auto restore = [this, run](const ExperimentSetup& setup) {
        // Set before ShowRun as well as Choose, since either may change the experiment in the
        // panel.
        restoringExperiment = true;
        if (session->ShownRun() != run) {
            session->ShowRun(run);
        }
        resultsPanel->Choose(setup);
        restoringExperiment = false;
    };
    PushUndo(
        QStringLiteral("Change of run %1's experiment").arg(run),
        [restore, before] { restore(before); }, [restore, after] { restore(after); });
}

void MainWindow::PushLeftOutStep(const LeftOutPassages& before, const LeftOutPassages& after) {
    const int shown = session->ShownRun();
    const auto restore = [this, shown](const LeftOutPassages& passages) {
        // If the step's run cannot be shown, nothing is changed; the marks would otherwise land on
        // another run. A step made with no run shown skips this and applies to the panel as it
        // stands.
        if (shown > 0 && session->ShownRun() != shown && !session->ShowRun(shown)) {
            return;
        }
        resultsPanel->SetLeftOut(passages);
    };
    const QString text = LeftOutStepText(before, after);
    PushUndo(
        text, [restore, before] { restore(before); }, [restore, after] { restore(after); });
    // Steps that come from the panel's signal do not pass through ExecuteCommand, so Undo has to
    // be enabled here.
    UpdateCommandStates();
}

void MainWindow::OnShareLiveView() {
    classroom->ShowShareDialog();
}

void MainWindow::OnPresentation() {
    classroom->TogglePresentation();
}

// Shows, for instance, "simulated gate · 48000 Hz · averages · two gates". Rate and mode are read
// from Capture(), not from Settings(). The words for the gates bring their own separator, so
// nothing is left over for a single gate.
void MainWindow::UpdateRunText() {
    if (!settings.running.load()) {
        runText->hide();
        return;
    }
    // The passages are in use from the start of a two-gate run, set on this thread.
    const QString gates =
        session->Passages().InUse() ? QStringLiteral(" \u00B7 two gates") : QString();
    runText->setText(QStringLiteral("%1 \u00B7 %2 Hz \u00B7 %3%4")
                         .arg(SourceName(session->Source()))
                         .arg(session->Capture().sampleRate)
                         .arg(ModeName(session->Capture().processingMode), gates));
    runText->show();
}

void MainWindow::ShowLossStatus(const QString& text) {
    lossText->setText(text);
    // An empty text clears the message and hides its label, so it takes no room in the status bar.
    lossText->setVisible(!text.isEmpty());
}

void MainWindow::ShowStatusNote(const QString& text) {
    noteText->setText(text);
    noteText->setVisible(!text.isEmpty());
}

QString MainWindow::StatusNote() const {
    return noteText->text();
}

QString MainWindow::LossNote() const {
    return lossText->text();
}

void MainWindow::UpdateLockKeyIndicators() {
    const std::optional<LockKeyState> keys = LockKeyState::Query();
    // When the window system gives no answer, all three are dimmed, which looks the same as keys
    // that are off.
    capsIndicator->setEnabled(keys && keys->capsLock);
    numIndicator->setEnabled(keys && keys->numLock);
    scrollIndicator->setEnabled(keys && keys->scrollLock);
}

}  // namespace sonotime
