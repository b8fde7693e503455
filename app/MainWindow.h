#pragma once

#include "ReportPages.h"

#include <QUndoStack>
#include <functional>

#include <QHash>
#include <QMainWindow>
#include <memory>
#include <string>

#include "AcquisitionSettings.h"
#include "CommandState.h"
#include "CommandTarget.h"
#include "KeptSettings.h"
#include "MeasurementEngine.h"
#include "RecentFileList.h"
#include "SonotimeDocument.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSessionManager;
class QTimer;
class QToolBar;

namespace sonotime {

struct CommandRow;
class Classroom;
class HelpWindow;
class LeftOutPassages;
class ResultsPanel;
class RunListPanel;
class RunsTablePanel;
class SonotimeSession;
class SonotimeView;
struct ViewState;

// The main window: menus, toolbar and keys made from the command table, the status bar, the
// document's file commands, printing and the close guard. It wires: the session measures and
// holds the runs shown, the view paints them.
class MainWindow : public QMainWindow, public CommandTarget {
    Q_OBJECT

  public:
    MainWindow(MeasurementEngine& engine, AcquisitionSettings& settings, std::string source,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    SonotimeSession& Session() override { return *session; }
    SonotimeView& View() { return *view; }
    SonotimeDocument& Document() { return document; }
    const RecentFileList& RecentFiles() const { return recentFiles; }
    QToolBar& Toolbar() { return *toolbar; }
    RunListPanel& RunPanel() { return *runPanel; }
    ResultsPanel& Results() { return *resultsPanel; }
    RunsTablePanel& RunsTable() { return *runsTable; }
    // The live view's sharing and the presentation screen.
    Classroom& ForTheClass() { return *classroom; }
    // The user guide's window, or null before "Sonotime Help" was first chosen.
    HelpWindow* Help() const { return helpWindow; }
    // The action of command `id` (menu item, button and keys share it), or null.
    QAction* Action(int id) const { return actions.value(id, nullptr); }

    // Runs command `id` the way a menu, a button or a key does: only if its rule enables it now.
    void ExecuteCommand(int id);
    // The state the rules read, as it is now.
    CommandState Snapshot() const;
    // Applies every enable and check rule to the actions.
    void UpdateCommandStates();

    // Every change to a kept run that can be undone: deleting it, a change of its settings
    // (its analysis again). Cleared when another document is opened or a new one begun.
    QUndoStack& UndoStack() { return undoStack; }
    // Makes a change done already undoable: `undo` takes it back, `redo` does it again.
    void PushUndo(const QString& text, std::function<void()> undo, std::function<void()> redo);

    // Takes the settings, the experiment, the view and the layout kept from the last time, and
    // from now on keeps each as it changes, so that a crash loses none of them. True when a
    // layout was kept: the window is then to be shown where it was left.
    bool KeepSettings();

    // The close guard: false, after saying why, while a measurement runs.
    bool CanCloseFrame();
    // Opens `path` as the document, after asking whether to save the runs held (a recording is
    // added to them instead, without asking); a failure is reported and changes nothing.
    bool OpenDocument(const QString& path);
    // Asks "Save changes to NAME?" when the document holds unsaved runs and saves them if the
    // user wants. False when the user cancels or the save fails: the runs must stay.
    bool MaySaveChanges();
    // Why `path` could not be opened, or empty after opening it. Reports nothing. A sound
    // recording (told by its content) is not taken as the document: it is analysed as a run
    // with the window's settings and shown once done.
    QString TryOpenDocument(const QString& path);
    // When a program ended without saving its runs (a crash), asks "Recover 2 runs from
    // 14:05?" and takes them into the document, unsaved, or lets them go.
    void OfferRecovery();

    // A permanent note in the status bar about input lost during the run (empty hides it).
    void ShowLossStatus(const QString& text);
    // The status bar's note about the run (why it ended, a carrier problem); empty hides it.
    QString StatusNote() const;
    // The status bar's note about input the shown run lost.
    QString LossNote() const;

    // Handlers of the window's own commands.
    void ChangeView(void (*change)(ViewState& state)) override;
    void OnCopy() override;
    void OnUndo() override;
    void OnRedo() override;
    // The options dialog edits a copy of the session's settings and hands it back on OK.
    void OnOptions() override;
    void OnFileNew() override;
    void OnFileOpen() override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    void OnSaveRecording() override;
    void OnFileExport() override;
    void OnDeleteRun() override;
    void OnFilePrint() override;
    void OnFilePrintPreview() override;
    void OnFilePrintSetup() override;
    void OnAppExit() override;
    void OnAppAbout() override;
    void OnHelpGuide() override;
    void OnViewToolbar() override;
    void OnViewStatusBar() override;
    void OnViewRunsTable() override;
    void OnShareLiveView() override;
    void OnPresentation() override;
    void OnCalibrateClock() override;
    void OnLeaveOut() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Moving, resizing and maximising change the layout that is kept.
    bool event(QEvent* event) override;
    // A file dropped on the window is opened as File > Open opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QAction* MakeAction(const CommandRow& row);
    // Deletes finished run `number` as a step of Edit > Undo, its sound kept for the undo.
    void DeleteRun(int number);
    void BuildMenus();
    void BuildToolbar();
    void BuildStatusBar();
    void RebuildRecentFileItems();
    void OpenRecentFile(const QString& path);
    bool SaveDocumentAs(const QString& path);
    // Save: under the document's name, or a name the user chooses. False if not saved.
    bool SaveDocument();
    // The run list, the title and the commands follow the runs.
    void OnRunsChanged();
    void UpdateTitle();
    void UpdateLockKeyIndicators();
    void ShowStatusNote(const QString& text);
    // Shows the running measurement's source, rate and mode; hides the field while idle.
    void UpdateRunText();
    void OnSessionCloseRequest(QSessionManager& manager);
    QPrinter& Printer();
    // Where the file dialogs begin: the open document's folder, else the folder last chosen in
    // one, else the working folder.
    QString DialogFolder() const;
    // A file of that folder named as the document is, with `ending` (".sonotime", " run 2.wav").
    QString SuggestedPath(const QString& ending) const;
    // `chosen`'s folder is the one the dialogs next begin in, while no document is open.
    void NoteDialogFolder(const QString& chosen);
    // Writes what changed since it was last kept (nothing before KeepSettings).
    void KeepChangedSettings();
    WindowLayout Layout() const;
    // Makes the change of the shown run's passages left out, from `before` to `after` (done
    // already), an undoable step.
    // A change of the experiment or its parameters of finished run `run`, as one undo step.
    void PushExperimentStep(int run, const ExperimentSetup& before, const ExperimentSetup& after);
    void PushLeftOutStep(const LeftOutPassages& before, const LeftOutPassages& after);
    // The printed report's pages after the display: the shown run's header and table; none
    // while it is being measured or when no run is shown.
    ReportContent ShownRunReport() const;

    AcquisitionSettings& settings;
    SonotimeDocument document;
    // After the document: a deleted run's step removes its sound from the document's runs.
    QUndoStack undoStack;
    RecentFileList recentFiles;
    // After the document, whose runs it adds to and finishes while it lives.
    std::unique_ptr<SonotimeSession> session;
    SonotimeView* view = nullptr;
    QToolBar* toolbar = nullptr;
    RunListPanel* runPanel = nullptr;
    ResultsPanel* resultsPanel = nullptr;
    RunsTablePanel* runsTable = nullptr;
    Classroom* classroom = nullptr;
    QHash<int, QAction*> actions;
    QMenu* fileMenu = nullptr;
    QList<QAction*> recentFileItems;
    QLabel* readyText = nullptr;
    QLabel* runText = nullptr;
    QLabel* noteText = nullptr;
    QLabel* lossText = nullptr;
    QLabel* capsIndicator = nullptr;
    QLabel* numIndicator = nullptr;
    QLabel* scrollIndicator = nullptr;
    // Made when first asked for, then shown again as it was left.
    HelpWindow* helpWindow = nullptr;
    // Where the settings are kept, once KeepSettings was called, and what was last written.
    std::unique_ptr<KeptSettings> kept;
    RunSettings keptRun;
    ExperimentSetup keptSetup;
    ViewState keptView;
    WindowLayout keptLayout;
    // The layout is written once a move or a resize has come to rest.
    bool restoringExperiment = false;  // an undo step chooses a run's experiment again
    QTimer* layoutChange = nullptr;
    QString lastDialogFolder;
    // Made on first use: finding the printers takes time the start-up should not spend.
    std::unique_ptr<QPrinter> printer;
};

}  // namespace sonotime
