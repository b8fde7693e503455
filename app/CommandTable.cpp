/*
 * Holds the user's commands as data: one table of rows and the layouts of menus and toolbar, which
 * refer to the rows by number. A row joins a command's texts and keys to an action on
 * CommandTarget and to rules that read a CommandState. The rules only look at that snapshot and
 * the actions only act on the target they are given, so nothing here keeps state between calls. A
 * caller takes a layout, tells separators from numbers and gets the row through FindCommand. A new
 * command needs its number, its row and, to be seen in a menu or on the toolbar, an entry in a
 * layout.
 */
#include "CommandTable.h"

#include <algorithm>
#include <array>

#include "CommandIds.h"
#include "CommandTarget.h"
#include "SonotimeSession.h"
#include "TableRows.h"
#include "ViewState.h"

namespace sonotime {
namespace {

using namespace command;

// Rules the two starts, the clock calibration and the four processing modes, so that neither the
// mode nor the use of the input changes in the middle of a measurement.
bool Idle(const CommandState& s) {
    return !s.running;
}
// The opposite of Idle, so Stop and the two starts are not enabled at the same moment.
bool Running(const CommandState& s) {
    return s.running;
}
// For rows that stand for a place rather than a command: the recent-file placeholder and toolbar
// button 2. Both have a null action, so there would be nothing to call if one were enabled.
bool Never(const CommandState&) {
    return false;
}
// Asks for at least one value in the engine, running or not, so the whole run can be charted while
// it is still being measured.
bool HasData(const CommandState& s) {
    return s.hasData;
}
// Copy: the shown run's values, or the runs table's rows while it has the focus.
bool HasSomethingToCopy(const CommandState& s) {
    // Either is enough: with the focus in the runs table Copy is enabled even when the engine
    // holds no value.
    return s.hasData || s.runsTableFocused;
}
// Runs count from 1 and 0 means that none is shown. Deleting also waits for the measurement to
// end, so the shown run does not go while it may still be growing.
bool IdleWithShownRun(const CommandState& s) {
    return !s.running && s.shownRun > 0;
}
bool CanUndo(const CommandState& s) {
    return s.canUndo;
}
bool CanRedo(const CommandState& s) {
    return s.canRedo;
}
// Does not look at `running`: finished runs can be exported while another is being measured, and a
// first run only once it is finished.
bool HasFinishedRun(const CommandState& s) {
    return s.finishedRuns > 0;
}
// Passages count from 1, 0 meaning none. `chosenLeftOut` is not asked, because the same command
// also takes a passage back in and must stay enabled for one left out.
bool PassageChosen(const CommandState& s) {
    return s.chosenPassage > 0;
}
// Having a shown run is not enough, since a run may be without its sound; then there is nothing to
// write to a file.
bool IdleWithShownSound(const CommandState& s) {
    return !s.running && s.shownRunHasSound;
}

// From here to RunsTableShown the rules decide check marks, not whether a command is enabled. They
// read the state instead of remembering clicks, so a mark is also right after a change that came
// by another way than the menu.
bool Inverted(const CommandState& s) {
    return s.amplitudeInverted;
}
bool Pendulum(const CommandState& s) {
    return s.pendulum;
}
// This rule and the next three compare the one processing mode with different values, so at most
// one of the four is checked, as in a group of radio buttons.
bool ModeRaw(const CommandState& s) {
    return s.processingMode == ProcessingMode::Raw;
}
bool ModeAverage(const CommandState& s) {
    return s.processingMode == ProcessingMode::Average;
}
bool ModeFourier(const CommandState& s) {
    return s.processingMode == ProcessingMode::FourierAmplitude;
}
bool ModeFm(const CommandState& s) {
    return s.processingMode == ProcessingMode::FmDemodulation;
}
// The three displays exclude each other in the same way, through the single `displayMode`.
bool ShowsChart(const CommandState& s) {
    return s.view.displayMode == DisplayMode::Chart;
}
bool ShowsMeter(const CommandState& s) {
    return s.view.displayMode == DisplayMode::Meter;
}
bool ShowsLevelCrossing(const CommandState& s) {
    return s.view.displayMode == DisplayMode::LevelCrossing;
}
// The three columns are separate flags: none, some or all can be checked, whatever display is
// shown.
bool TimeInstantsShown(const CommandState& s) {
    return s.view.showTimeInstants;
}
bool TimeDifferencesShown(const CommandState& s) {
    return s.view.showTimeDifferences;
}
bool ObjectSpeedShown(const CommandState& s) {
    return s.view.showObjectSpeed;
}
// `tableFirstRow` holds either a row or this special value. Once it holds an actual row, as after
// scrolling back, the check goes by itself.
bool FollowsNewest(const CommandState& s) {
    return s.view.tableFirstRow == TableRows::FollowNewest;
}
// Compares one field with one value, as ChartFollowsLive does with another, so the two are not
// both checked.
bool ChartWholeRunShown(const CommandState& s) {
    return s.view.chartSpan == ChartSpan::WholeRun;
}
bool ChartFollowsLive(const CommandState& s) {
    return s.view.chartSpan == ChartSpan::FollowLive;
}
// The state of the toolbar, the status bar and the runs table comes from the window, not from the
// ViewState that the other View rules read.
bool ToolbarShown(const CommandState& s) {
    return s.toolbarVisible;
}
bool StatusBarShown(const CommandState& s) {
    return s.statusBarVisible;
}
bool RunsTableShown(const CommandState& s) {
    return s.runsTableVisible;
}

// In order, a row has the number, the menu text with its key after a tab, the long explanation,
// the short name, a lower-case name, the main and the second key, the action, the rule for
// enabling and the rule for the check mark. The key is written twice, in the menu text and in its
// own field, so a change must be made in both. A rule for the check mark needs the enabling rule
// before it, if only as nullptr. The actions capture nothing and get their target when called. The
// order of rows does not set the order of menus; the layouts below do.
const CommandRow Rows[] = {
    // File
    {FileNew, "&New\tCtrl+N", "Create a new document", "New", "", "Ctrl+N", "",
     [](CommandTarget& w) { w.OnFileNew(); }},
    {FileOpen, "&Open...\tCtrl+O", "Open an existing document", "Open", "", "Ctrl+O", "",
     [](CommandTarget& w) { w.OnFileOpen(); }},
    {FileSave, "&Save\tCtrl+S", "Save the active document", "Save", "save", "Ctrl+S", "",
     [](CommandTarget& w) { w.OnFileSave(); }},
    {FileSaveAs, "Save &As...", "Save the active document with a new name", "Save As", "", "", "",
     [](CommandTarget& w) { w.OnFileSaveAs(); }},
    {SaveRecording, "Save &recording as...", "Save the shown run's sound as a WAV or FLAC file",
     "Save recording as", "", "", "", [](CommandTarget& w) { w.OnSaveRecording(); },
     IdleWithShownSound},
    {FileExport, "&Export...\tCtrl+E",
     "Write the shown run or all runs to a spreadsheet file (.xlsx, .csv, .tsv)", "Export", "",
     "Ctrl+E", "", [](CommandTarget& w) { w.OnFileExport(); }, HasFinishedRun},
    {FilePrint, "&Print...\tCtrl+P", "Print the active document", "Print", "print", "Ctrl+P", "",
     [](CommandTarget& w) { w.OnFilePrint(); }},
    {FilePrintPreview, "Print Pre&view", "Display full pages", "Print Preview", "", "", "",
     [](CommandTarget& w) { w.OnFilePrintPreview(); }},
    {FilePrintSetup, "P&rint Setup...", "Change the printer and printing options", "Print Setup",
     "", "", "", [](CommandTarget& w) { w.OnFilePrintSetup(); }},
    {RecentFile, "Recent File", "Open this document", "", "", "", "", nullptr, Never},
    {AppExit, "E&xit", "Quit the application; prompts to save documents", "Exit", "", "", "",
     [](CommandTarget& w) { w.OnAppExit(); }},

    {ShareLiveView, "S&hare live view...",
     "Let browsers on this network watch the shown run, read-only", "Share live view", "", "", "",
     [](CommandTarget& w) { w.OnShareLiveView(); }},

    // Measuremet
    {Start, "Start\tF5", "Start measurement", "Start measurement", "start", "F5", "",
     [](CommandTarget& w) { w.Session().StartMeasurement(false); }, Idle},
    {TriggeredStart, "Triggered start", "Start measurement in triggered mode", "Triggered mode",
     "triggered-start", "", "", [](CommandTarget& w) { w.Session().StartMeasurement(true); }, Idle},
    {Stop, "Stop\tShift+F5", "Stop measurement", "Stop measurement", "stop", "Shift+F5", "",
     [](CommandTarget& w) { w.Session().StopMeasurement(); }, Running},
    {Options, "Options", "Set options", "Options", "options", "", "",
     [](CommandTarget& w) { w.OnOptions(); }},
    {CalibrateClock, "Calibrate clock\u2026",
     "Measure the sound card's true sample rate; later runs count their times at it",
     "Calibrate clock", "", "", "", [](CommandTarget& w) { w.OnCalibrateClock(); }, Idle},
    {InvertAmplitude, "Invert amplitude", "Invert amplitude", "Invert amplitude", "invert", "", "",
     [](CommandTarget& w) { w.Session().InvertAmplitude(); }, nullptr, Inverted},
    {PendulumMode, "Pendulum mode", "Toggle pendulum mode", "Pendulum mode", "pendulum", "", "",
     [](CommandTarget& w) { w.Session().TogglePendulumMode(); }, nullptr, Pendulum},
    {RawData, "Raw data", "Measure raw data", "Raw data", "raw", "", "",
     [](CommandTarget& w) { w.Session().SetProcessingMode(ProcessingMode::Raw); }, Idle, ModeRaw},
    {MeasureAverages, "Measure averages", "Measure average", "Average", "average", "", "",
     [](CommandTarget& w) { w.Session().SetProcessingMode(ProcessingMode::Average); }, Idle,
     ModeAverage},
    {command::FourierAmplitude, "Fourier amplitude", "Measure Foirier amplitude",
     "Fourier amplitude", "fourier", "", "",
     [](CommandTarget& w) { w.Session().SetProcessingMode(ProcessingMode::FourierAmplitude); },
     Idle, ModeFourier},
    {command::FmDemodulation, "FM demodulation", "Frequency demodulation", "Frequency demodulation",
     "fm", "", "",
     [](CommandTarget& w) { w.Session().SetProcessingMode(ProcessingMode::FmDemodulation); }, Idle,
     ModeFm},

    // Edit
    {EditCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard", "Copy", "copy",
     "Ctrl+C", "Ctrl+Ins", [](CommandTarget& w) { w.OnCopy(); }, HasSomethingToCopy},
    {EditUndo, "&Undo\tCtrl+Z", "Undo the last change to a kept run", "Undo", "", "Ctrl+Z",
     "Alt+Backspace", [](CommandTarget& w) { w.OnUndo(); }, CanUndo},
    {EditRedo, "&Redo\tCtrl+Shift+Z", "Do again what was undone", "Redo", "", "Ctrl+Shift+Z",
     "Ctrl+Y", [](CommandTarget& w) { w.OnRedo(); }, CanRedo},
    {ClearData, "Clear data", "Clear data", "Clear data", "clear", "", "",
     [](CommandTarget& w) { w.Session().ClearData(); }},
    // Its text says what it does to the chosen passage: "Take back in" for one left out.
    {LeaveOut, "&Leave out of results\tDel",
     "Leave the passage chosen in the table out of the results and fits, or take it back in",
     "Leave out of results", "", "Del", "", [](CommandTarget& w) { w.OnLeaveOut(); },
     PassageChosen},
    {DeleteRun, "Delete run", "Delete the shown run and its sound", "Delete run", "", "", "",
     [](CommandTarget& w) { w.OnDeleteRun(); }, IdleWithShownRun},
    {command::AutoThreshold, "Auto adjust threshold", "Automtic threshold", "Auto threshold",
     "auto-threshold", "", "", [](CommandTarget& w) { w.Session().AutoThreshold(); }},

    // View
    {ViewChart, "Chart", "View chart", "Chart", "chart", "", "",
     [](CommandTarget& w) {
         // Writes only the display mode, so the columns chosen for the crossing table are still
         // there on return.
         w.ChangeView([](ViewState& v) { v.displayMode = DisplayMode::Chart; });
     },
     nullptr, ShowsChart},
    {ViewMeter, "Meter", "View numerical display", "Numerical display", "meter", "", "",
     [](CommandTarget& w) {
         // Sets the mode instead of toggling it: choosing the shown display again changes nothing.
         w.ChangeView([](ViewState& v) { v.displayMode = DisplayMode::Meter; });
     },
     nullptr, ShowsMeter},
    {ViewLevelCrossing, "Level crossing", "View level crossings", "Level crossings",
     "level-crossing", "", "",
     [](CommandTarget& w) {
         w.ChangeView([](ViewState& v) {
             // Without a column the display has no table: coming to it with none (as the
             // first time does), it shows all three.
             if (v.displayMode != DisplayMode::LevelCrossing && !v.AnyColumn()) {
                 // Coming from the chart with no column turns all three on; coming with only the
                 // speeds leaves just those. Choosing this display again while it is shown with no
                 // column leaves it so, because the mode is compared too.
                 v.showTimeInstants = v.showTimeDifferences = v.showObjectSpeed = true;
             }
             // Written last, since the condition above needs the former mode. Set earlier, the
             // comparison would never hold and the columns would stay off.
             v.displayMode = DisplayMode::LevelCrossing;
         });
     },
     nullptr, ShowsLevelCrossing},
    {TimeInstants, "Time instants", "Show crossing time instants", "Time instants", "time-instants",
     "", "",
     [](CommandTarget& w) {
         // Flips this column alone and leaves the display mode, so columns can also be chosen
         // while the chart or meter is shown and apply when the crossing table is opened.
         w.ChangeView([](ViewState& v) { v.showTimeInstants = !v.showTimeInstants; });
     },
     nullptr, TimeInstantsShown},
    {TimeDifferences, "Time differences", "Show time differences", "Time differences",
     "time-differences", "", "",
     [](CommandTarget& w) {
         // Switching off the last column leaves none. The command for the crossing display brings
         // them back only when coming from another display.
         w.ChangeView([](ViewState& v) { v.showTimeDifferences = !v.showTimeDifferences; });
     },
     nullptr, TimeDifferencesShown},
    {ObjectSpeed, "Object speed", "Show object speed", "Object speed", "object-speed", "", "",
     [](CommandTarget& w) {
         // Negates the view that ChangeView passes in, not a value read earlier, so two calls in a
         // row give back the first setting.
         w.ChangeView([](ViewState& v) { v.showObjectSpeed = !v.showObjectSpeed; });
     },
     nullptr, ObjectSpeedShown},
    {command::FollowNewest, "Follow newest passages",
     "The crossing table shows the newest passages as they come; scroll it to see earlier ones",
     "Follow newest passages", "", "", "",
     [](CommandTarget&
            w) { w.ChangeView([](ViewState& v) { v.tableFirstRow = TableRows::FollowNewest; }); },
     nullptr, FollowsNewest},
    {ChartWholeRun, "&Whole run\tCtrl+0",
     "The chart shows the whole of the shown run; zoom with the wheel or + and -, move with the "
     "arrows or by dragging",
     "Whole run", "", "Ctrl+0", "",
     [](CommandTarget& w) {
         // Enabled only with data, as an empty engine has no run to span. Like the display modes
         // it sets a value, so a second choice keeps it.
         w.ChangeView([](ViewState& v) { v.chartSpan = ChartSpan::WholeRun; });
     },
     HasData, ChartWholeRunShown},
    {ChartFollowLive, "Follow &live\tCtrl+L",
     "The chart shows the newest values as they come, or the last of the shown run", "Follow live",
     "", "Ctrl+L", "",
     [](CommandTarget& w) {
         // Has no rule for data, unlike the whole run: following can be chosen before the first
         // value arrives.
         w.ChangeView([](ViewState& v) { v.chartSpan = ChartSpan::FollowLive; });
     },
     nullptr, ChartFollowsLive},
    {ViewPresentation, "&Presentation\tF11",
     "Fill the screen with one readout for the class to read; Esc returns", "Presentation", "",
     "F11", "", [](CommandTarget& w) { w.OnPresentation(); }},
    {ViewToolbar, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar", "", "", "",
     [](CommandTarget& w) { w.OnViewToolbar(); }, nullptr, ToolbarShown},
    {ViewStatusBar, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar", "", "", "",
     [](CommandTarget& w) { w.OnViewStatusBar(); }, nullptr, StatusBarShown},
    {ViewRunsTable, "&Results over runs",
     "Show or hide the runs table with each run's value, its result and the law fitted",
     "Results over runs", "", "", "", [](CommandTarget& w) { w.OnViewRunsTable(); }, nullptr,
     RunsTableShown},

    // Help
    {HelpGuide, "Sonotime &Help\tF1",
     "Show the user guide: connecting a light gate and setting up a measurement", "Sonotime Help",
     "", "F1", "", [](CommandTarget& w) { w.OnHelpGuide(); }},
    {AppAbout, "&About Sonotime...", "Display program information, version number and copyright",
     "About", "about", "", "", [](CommandTarget& w) { w.OnAppAbout(); }},

    // Toolbar button 2: drawn, never enabled, handled by nothing.
    {SaveAsText, "", "", "", "txt-list", "", "", nullptr, Never},

    // Keys that are bound but do nothing.
    {EditCut, "", "", "", "", "Ctrl+X", "Shift+Del"},
    {EditPaste, "", "", "", "", "Ctrl+V", "Shift+Ins"},
    {NextPane, "", "", "", "", "F6", ""},
    {PrevPane, "", "", "", "", "Shift+F6", ""},
};

// The order here is the order in the menu; live sharing stands before Exit although its row comes
// after. RecentFile only marks where the recent documents go, between separators of its own. The
// array's type is deduced, so each entry, Separator included, must be an int.
constexpr std::array FileItems{FileNew,          FileOpen,       FileSave,  FileSaveAs,
                               SaveRecording,    FileExport,     Separator, FilePrint,
                               FilePrintPreview, FilePrintSetup, Separator, ShareLiveView,
                               Separator,        RecentFile,     Separator, AppExit};
// Grouped by separators: running the measurement, its settings, then the four processing modes
// that exclude each other.
constexpr std::array MeasurementItems{Start,
                                      TriggeredStart,
                                      Stop,
                                      Separator,
                                      Options,
                                      CalibrateClock,
                                      InvertAmplitude,
                                      PendulumMode,
                                      Separator,
                                      RawData,
                                      MeasureAverages,
                                      command::FourierAmplitude,
                                      command::FmDemodulation};
// Cut and Paste are missing on purpose of the table: their rows only bind keys and have neither
// text nor action.
constexpr std::array EditItems{EditUndo,  EditRedo,  Separator,
                               EditCopy,  ClearData, command::AutoThreshold,
                               Separator, LeaveOut,  DeleteRun};
// Groups the displays, the crossing table's columns with its following, the chart's span, the
// larger views, and the window's bars.
constexpr std::array ViewItems{
    ViewChart,       ViewMeter,    ViewLevelCrossing,     Separator,     TimeInstants,
    TimeDifferences, ObjectSpeed,  command::FollowNewest, Separator,     ChartWholeRun,
    ChartFollowLive, Separator,    ViewPresentation,      ViewRunsTable, Separator,
    ViewToolbar,     ViewStatusBar};
constexpr std::array HelpItems{HelpGuide, Separator, AppAbout};

// The count is part of the type: a sixth menu does not compile until it is raised, while one menu
// fewer compiles and leaves an empty entry at the end.
const std::array<MenuLayout, 5> Menus = {{
    {"&File", FileItems},
    {"Measuremet", MeasurementItems},
    {"&Edit", EditItems},
    {"&View", ViewItems},
    {"&Help", HelpItems},
}};

// The commands listed here are the ones whose rows fill the lower-case name, such as "save" or
// "txt-list"; a button added here should get one as well. SaveAsText keeps its place although its
// rule never enables it. A command may stand both here and in a menu, and both then use the same
// row, so texts and rules cannot drift apart.
constexpr std::array ToolbarButtons{FileSave,
                                    SaveAsText,
                                    Separator,
                                    EditCopy,
                                    Separator,
                                    Options,
                                    InvertAmplitude,
                                    Separator,
                                    RawData,
                                    MeasureAverages,
                                    command::FourierAmplitude,
                                    command::FmDemodulation,
                                    Separator,
                                    Start,
                                    TriggeredStart,
                                    Stop,
                                    command::AutoThreshold,
                                    ClearData,
                                    Separator,
                                    ViewChart,
                                    ViewLevelCrossing,
                                    ViewMeter,
                                    Separator,
                                    PendulumMode,
                                    TimeInstants,
                                    TimeDifferences,
                                    ObjectSpeed,
                                    Separator,
                                    FilePrint,
                                    AppAbout};

}  // namespace

// The span looks into a constant table that lasts as long as the program, so it can be kept
// without copying.
std::span<const CommandRow> CommandTable() {
    return Rows;
}

// Searches from the top and returns the first match, so a number used by two rows would hide the
// second. An unknown number gives null: 57603 finds Save, 57602 finds nothing. The pointer leads
// into the table itself and stays valid; the caller does not own it.
const CommandRow* FindCommand(int id) {
    const auto rows = CommandTable();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const CommandRow& r) { return r.id == id; });
    return row == rows.end() ? nullptr : &*row;
}

// Gives the menus with their items as numbers only; texts, keys and rules come from FindCommand.
// No row is written for Separator, so it has to be recognised before the lookup.
std::span<const MenuLayout> MenuBarLayout() {
    return Menus;
}

// Follows the same scheme as the menus: numbers mixed with Separator, in the order of the buttons.
std::span<const int> ToolbarLayout() {
    return ToolbarButtons;
}

}  // namespace sonotime
