#pragma once

#include <QDockWidget>
#include <functional>
#include <optional>

#include "DrawRunsPlot.h"
#include "Experiment.h"

class QComboBox;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

namespace sonotime {

class RunsGraphView;
class SonotimeDocument;

// "Results over runs": a row for every run of the document (number, start, length, experiment,
// its value of the varied quantity with the value's uncertainty, its main result ± uncertainty,
// and a tick "In graph"), the quantity's name and unit, chosen once for the document ("L [m]"),
// and the graph of the results against it with the law chosen and fitted. The value, its
// uncertainty and the tick are edited in place; every edit is undoable, marks the document
// changed and is saved with it. A value that is not a number, or out of bounds, is not taken
// and a message says why.
class RunsTablePanel : public QDockWidget {
    Q_OBJECT

  public:
    // Makes an edit done already undoable, as MainWindow::PushUndo does.
    using UndoPush = std::function<void(const QString& text, std::function<void()> undo,
                                        std::function<void()> redo)>;

    // The table's columns.
    enum Column {
        RunColumn,
        StartColumn,
        LengthColumn,
        ExperimentColumn,
        ValueColumn,
        ValueUncertaintyColumn,
        ResultColumn,
        ResultUncertaintyColumn,
        InGraphColumn,
        ColumnCount
    };

    RunsTablePanel(SonotimeDocument& document, UndoPush pushUndo, QWidget* parent = nullptr);

    // Reads the document's runs and quantity again, and fits again. Waits while the panel is
    // hidden: it catches up when shown.
    void Refresh();
    void SetLaw(RunsLaw law);
    RunsLaw Law() const;

    // Whether the table of the runs has the focus (Edit > Copy then takes its rows).
    bool TableHasFocus() const;
    // Puts the table's rows on the clipboard, a header and a row a run, tab-separated for a
    // spreadsheet: each run's value and result as numbers, with the user's decimal separator,
    // as an export's results over runs has them.
    void CopyRows() const;

    QTableWidget& Table() { return *table; }
    QLineEdit& QuantityField() { return *quantity; }
    const RunsGraph& Graph() const { return graph; }

  Q_SIGNALS:
    // The document holds a change made here.
    void documentChanged();

  private:
    void FillTable();
    void OnItemChanged(QTableWidgetItem* item);
    // What was typed into (or ticked in) run `number`'s cell of `column`, taken or refused.
    void TakeEdit(int number, int column, const QString& typed, bool ticked);
    void OnQuantityEdited();
    // Puts `value` as run `number`'s value (empty: none), as an undoable edit named `text`.
    void ChangeValue(int number, const std::optional<Measured>& value, const QString& text);
    void ChangeLeftOut(int number, bool leftOut);
    // The run's value, its uncertainty and its tick as they are (after an undo), and the graph.
    void Changed();
    void Refuse(const QString& why);

    SonotimeDocument& document;
    UndoPush pushUndo;
    RunsGraph graph;
    bool filling = false;
    bool stale = true;
    // The law follows the runs' experiment (T^2 against L for pendulums) until a user chooses.
    bool lawChosen = false;

    QLineEdit* quantity = nullptr;
    QComboBox* law = nullptr;
    QTableWidget* table = nullptr;
    RunsGraphView* graphView = nullptr;
};

}  // namespace sonotime
