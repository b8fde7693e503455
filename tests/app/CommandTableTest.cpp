/*
 * Checks the table that describes the program's commands: when each row is enabled or checked, and
 * that the menus and the toolbar are built from ids the table knows. No window is needed, because
 * the rules are functions of a CommandState that the tests fill in by hand. The enable test walks
 * through combinations of that state and works out the expected answer separately from the table.
 * The toolbar test also ties the layout to the picture names and group ends, so changing a button
 * means changing those lists too.
 */
#include <QTest>
#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "AppTestSuites.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "ToolbarPictures.h"

namespace sonotime::testing {
namespace {

using namespace command;

// Tries the four combinations of data and running, and one enabled answer is enough for false. The
// other fields of the state keep their defaults, so the answer does not cover commands that depend
// on, say, a shown run.
bool NeverEnabled(const CommandRow& row) {
    for (const bool hasData : {false, true}) {
        for (const bool running : {false, true}) {
            CommandState state;
            state.running = running;
            state.hasData = hasData;
            if (row.IsEnabled(state)) {
                return false;
            }
        }
    }
    return true;
}

class CommandTableTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Idle and running differ only in the start, stop, mode and run commands; "Copy" needs data;
    // deleting a run needs one shown, saving its sound a shown run with sound, exporting a finished
    // run; button 2 and the
    // recent-file placeholder are never enabled.
    void EnableRulesFollowTheRunState() {
        // Commands that are enabled exactly when no measurement runs, whatever data or run is
        // shown.
        const std::set<int> idleOnly{Start,
                                     CalibrateClock,
                                     TriggeredStart,
                                     RawData,
                                     MeasureAverages,
                                     command::FourierAmplitude,
                                     command::FmDemodulation};
        const std::set<int> never{SaveAsText, RecentFile};
        // Three yes-or-no conditions give eight states, and the whole table is checked in each.
        for (const bool hasData : {false, true}) {
            for (const bool running : {false, true}) {
                for (const bool shownRun : {false, true}) {
                    CommandState state;
                    state.running = running;
                    state.hasData = hasData;
                    // The shown run is given by its number, with 0 for none; 2 is just some number
                    // other than 0.
                    state.shownRun = shownRun ? 2 : 0;
                    // Sound belongs to a shown run, so data without a shown run must not count as
                    // sound.
                    state.shownRunHasSound = shownRun && hasData;
                    for (const CommandRow& row : CommandTable()) {
                        // A row without a branch below is expected to be enabled in all eight
                        // states. A new command with a condition of its own therefore needs a
                        // branch or a place in one of the two sets.
                        bool expected = true;
                        if (row.id == DeleteRun) {
                            expected = !running && shownRun;
                        } else if (row.id == EditUndo || row.id == EditRedo) {
                            expected = false;  // nothing done yet
                        } else if (row.id == FileExport) {
                            // The loop does not set finishedRuns, so it keeps its default in all
                            // eight states and the expected answer does not change with the other
                            // conditions.
                            expected = state.finishedRuns > 0;
                        } else if (row.id == SaveRecording) {
                            expected = !running && state.shownRunHasSound;
                        } else if (never.count(row.id) != 0) {
                            expected = false;
                        } else if (idleOnly.count(row.id) != 0) {
                            expected = !running;
                        } else if (row.id == Stop) {
                            expected = running;
                        } else if (row.id == EditCopy || row.id == ChartWholeRun) {
                            expected = hasData;
                        } else if (row.id == LeaveOut) {
                            expected = false;  // no passage chosen
                        }
                        QVERIFY2(row.IsEnabled(state) == expected,
                                 qPrintable(QStringLiteral("command %1 running %2 data %3")
                                                .arg(row.id)
                                                .arg(running)
                                                .arg(hasData)));
                    }
                }
            }
        }
    }

    // Each mode and display command checks one value of one field, so exactly one is checked,
    // also while the mode commands are disabled during a run.
    void ModeAndDisplayChecksAreExclusive() {
        // The two arrays are matched by position: modeIds[2] is the command for modes[2]. A new
        // mode has to be added at the same place in both, and to the loop bounds.
        const int modeIds[] = {RawData, MeasureAverages, command::FourierAmplitude,
                               command::FmDemodulation};
        const ProcessingMode modes[] = {ProcessingMode::Raw, ProcessingMode::Average,
                                        ProcessingMode::FourierAmplitude,
                                        ProcessingMode::FmDemodulation};
        for (int m = 0; m < 4; ++m) {
            CommandState state;
            state.running = true;
            state.processingMode = modes[m];
            for (int id = 0; id < 4; ++id) {
                // The inner loop asks all four commands about one state: for m = 1 only the second
                // may be checked, the other three must not be.
                QCOMPARE(FindCommand(modeIds[id])->IsChecked(state), id == m);
            }
        }
        // The ids stand in the order of DisplayMode's values 0, 1 and 2, because the loop casts
        // its index to that type. Reordering the enumeration would break the match.
        const int displayIds[] = {ViewMeter, ViewChart, ViewLevelCrossing};
        for (int d = 0; d < 3; ++d) {
            CommandState state;
            state.view.displayMode = static_cast<DisplayMode>(d);
            for (int id = 0; id < 3; ++id) {
                QCOMPARE(FindCommand(displayIds[id])->IsChecked(state), id == d);
            }
        }
    }

    void MenusAndToolbarUseTheTable() {
        QStringList titles;
        for (const MenuLayout& menu : MenuBarLayout()) {
            titles << QString::fromLatin1(menu.title);
            for (const int id : menu.items) {
                // A separator is a place in the layout and not a command, so it has no row to
                // find.
                QVERIFY(id == Separator || FindCommand(id) != nullptr);
            }
        }
        // The titles are compared letter by letter and in order, so a change to a menu's title or
        // place has to be made here as well.
        QCOMPARE(titles, (QStringList{"&File", "Measuremet", "&Edit", "&View", "&Help"}));

        // Every button has a picture and a command that acts (a button that is never enabled may
        // have none), groups are never empty, and the pictures and their groups are the ones the
        // resources list for the icon sheets.
        const std::span<const int> toolbar = ToolbarLayout();
        // Emptiness is tested first, since front() and back() may not be called on an empty span.
        QVERIFY(!toolbar.empty() && toolbar.front() != Separator && toolbar.back() != Separator);
        std::vector<std::string_view> pictures;
        std::vector<int> groupEnds;
        // Starting as if a separator had just passed means a group must have a button before it
        // can be closed.
        int previous = Separator;
        for (const int id : toolbar) {
            if (id == Separator) {
                QVERIFY(previous != Separator);
                // A group's end is the number of pictures up to it. Three buttons, a separator and
                // two more give five pictures and the single end 3; the last group has no
                // separator after it and so no entry.
                groupEnds.push_back(static_cast<int>(pictures.size()));
            } else {
                const CommandRow* row = FindCommand(id);
                QVERIFY2(row != nullptr, qPrintable(QString::number(id)));
                // The row was checked for null just before, because QVERIFY2 leaves the test
                // function when it fails.
                QVERIFY2(*row->icon != '\0' && (row->handler != nullptr || NeverEnabled(*row)),
                         qPrintable(QString::number(id)));
                pictures.emplace_back(row->icon);
            }
            previous = id;
        }
        // Both comparisons look at length and order, so a missing, extra or swapped picture fails.
        QVERIFY(std::ranges::equal(pictures, ToolbarPictureNames));
        QVERIFY(std::ranges::equal(groupEnds, ToolbarGroupEnds));
    }

    // The texts the user knows, spelling included.
    void TextsStandAsTheUserKnowsThem() {
        QCOMPARE(FindCommand(command::FourierAmplitude)->prompt, "Measure Foirier amplitude");
        QCOMPARE(FindCommand(command::AutoThreshold)->prompt, "Automtic threshold");
        // The menu text carries its shortcut after a tab, while the second shortcut is kept in a
        // field of its own.
        QCOMPARE(FindCommand(EditCopy)->text, "&Copy\tCtrl+C");
        QCOMPARE(FindCommand(EditCopy)->otherShortcut, "Ctrl+Ins");
        QCOMPARE(FindCommand(AppExit)->prompt, "Quit the application; prompts to save documents");
        // These four have a shortcut but no handler in the table, and both halves are checked so
        // that neither is added or lost unnoticed.
        for (const int keyOnly : {EditCut, EditPaste, NextPane, PrevPane}) {
            QVERIFY(FindCommand(keyOnly)->handler == nullptr);
            QVERIFY(*FindCommand(keyOnly)->shortcut != '\0');
        }
    }
};

}  // namespace

// The test class is local to this file, so the list of suites can only reach it through this
// function; the caller owns the object.
std::unique_ptr<QObject> MakeCommandTableTest() {
    return std::make_unique<CommandTableTest>();
}

}  // namespace sonotime::testing

#include "CommandTableTest.moc"
