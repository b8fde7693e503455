/*
 * Shows the document's finished runs as a table beside a graph of their results, and turns edits
 * into changes of the document that can be undone. FillTable builds rows, fit and graph anew from
 * the document, which alone holds the data; the cells are only a view of it. An edited cell goes
 * through OnItemChanged to a queued TakeEdit, which checks the text and calls ChangeValue or
 * ChangeLeftOut; these change the run, call Changed to fill the table again, and push an undo
 * step. The flag filling keeps the table's own writing from being taken for a user's edit.
 */
#include "RunsTablePanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "DisplayOutput.h"
#include "MainResult.h"
#include "NumberText.h"
#include "Readout.h"
#include "RunList.h"
#include "RunResults.h"
#include "RunsGraphView.h"
#include "RunsReport.h"
#include "SonotimeDocument.h"
#include "UserPrompts.h"

namespace sonotime {
namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A number as the table shows it: the full stop, as everywhere on the screen, and every digit a
// user typed.
QString NumberCell(double value) {
    // Twelve significant digits hide the binary rounding of a double: 0.1 + 0.2 is written 0.3. A
    // number with more digits is shown rounded.
    return QString::number(value, 'g', 12);
}

// A number typed into the table: with the user's decimal separator ("0,45" in a German locale)
// or the full stop. Group separators are not taken, so that "1.500" is never read as 1500.
std::optional<double> TypedNumber(const QString& typed) {
    // The user's locale is tried first, then the C locale. In a German locale "0,45" is read at
    // the first try; "0.45" fails there, because the full stop separates groups, and the second
    // try reads it as 0.45. Text that neither takes gives no value.
    const QString text = typed.trimmed();
    bool ok = false;
    QLocale own;
    own.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = own.toDouble(text, &ok);
    if (!ok) {
        QLocale plain = QLocale::c();
        plain.setNumberOptions(QLocale::RejectGroupSeparator);
        value = plain.toDouble(text, &ok);
    }
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

QTableWidgetItem* Cell(const QString& text, bool editable = false, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    // The flags are set in full because a new QTableWidgetItem is editable by default; a cell is
    // read-only unless `editable` asks otherwise.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) {
        flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
    if (number) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

}  // namespace

RunsTablePanel::RunsTablePanel(SonotimeDocument& document, UndoPush pushUndo, QWidget* parent)
    : QDockWidget(QStringLiteral("Results over runs"), parent),
      document(document),
      pushUndo(std::move(pushUndo)) {
    setObjectName(QStringLiteral("runsTable"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);

    auto* form = new QFormLayout();
    quantity = new QLineEdit(body);
    quantity->setObjectName(QStringLiteral("variedQuantity"));
    quantity->setPlaceholderText(QStringLiteral("name [unit], such as L [m]"));
    quantity->setToolTip(
        QStringLiteral("The quantity varied from run to run, with its unit: L [m], angle [deg]"));
    form->addRow(QStringLiteral("Varied &quantity:"), quantity);
    law = new QComboBox(body);
    law->setObjectName(QStringLiteral("runsLaw"));
    // The entries stand in the order of RunsFit::All(), and SetLaw and Law turn an index into a
    // law and back by that order alone.
    for (const RunsLaw each : RunsFit::All()) {
        law->addItem(Text(RunsFit::TitleOf(each)));
    }
    law->setToolTip(QStringLiteral("The law fitted to the results against the varied quantity"));
    form->addRow(QStringLiteral("Fi&t:"), law);
    layout->addLayout(form);

    auto* split = new QSplitter(Qt::Horizontal, body);
    table = new QTableWidget(0, ColumnCount, split);
    table->setObjectName(QStringLiteral("runsResults"));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setToolTip(QStringLiteral(
        "Type each run's value and its uncertainty; untick a run to leave it out of the graph"));
    split->addWidget(table);
    graphView = new RunsGraphView(split);
    split->addWidget(graphView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    setWidget(body);

    // Connected only after the box is filled: the first addItem already changes the current index,
    // which would otherwise count as the user's choice of a law.
    connect(quantity, &QLineEdit::editingFinished, this, &RunsTablePanel::OnQuantityEdited);
    connect(law, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling) {
            lawChosen = true;
            FillTable();
        }
    });
    connect(table, &QTableWidget::itemChanged, this, &RunsTablePanel::OnItemChanged);
    // Makes up for a Refresh that came while the panel was hidden and only left it marked stale.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && stale) {
            Refresh();
        }
    });
}

void RunsTablePanel::SetLaw(RunsLaw chosen) {
    const auto& all = RunsFit::All();
    // A change of index sends currentIndexChanged. Outside FillTable that marks the law as chosen
    // and fills the table again; inside it, filling holds both back.
    law->setCurrentIndex(static_cast<int>(std::find(all.begin(), all.end(), chosen) - all.begin()));
}

RunsLaw RunsTablePanel::Law() const {
    // A combo box without a current entry reports -1, which is taken as the first law.
    return RunsFit::All()[static_cast<std::size_t>(std::max(law->currentIndex(), 0))];
}

// Filling works out every finished run's results and the fit, so a hidden panel puts it off until
// it is shown.
void RunsTablePanel::Refresh() {
    stale = true;
    if (!isVisible()) {
        return;
    }
    stale = false;
    // A label that is still being typed is not overwritten; OnQuantityEdited takes it when the
    // editing ends.
    if (!quantity->hasFocus()) {
        quantity->setText(Text(document.Quantity().Label()));
    }
    FillTable();
}

void RunsTablePanel::FillTable() {
    const std::vector<Run> runs = document.Runs().FinishedRuns();
    // Set before the first change to the law box or the table, since both send their change
    // signals while they are filled, and cleared only at the end.
    filling = true;
    // Pendulums ask for T^2 against L until a user chooses another law.
    if (!lawChosen && !runs.empty()) {
        // The first finished run decides for the whole table. As filling is set, this does not
        // count as the user's choice, so the default can still follow the runs at the next
        // filling.
        SetLaw(runs.front().experiment.experiment == Experiment::Pendulum ? RunsLaw::Square
                                                                          : RunsLaw::Line);
    }
    const VariedQuantity& varied = document.Quantity();
    // The headers must stand in the order of the column constants, by which the cells below are
    // placed.
    QStringList headers = {
        QStringLiteral("Run"),        QStringLiteral("Start"),  QStringLiteral("Length"),
        QStringLiteral("Experiment"), QStringLiteral("Value"),  QStringLiteral("\u00B1"),
        QStringLiteral("Result"),     QStringLiteral("\u00B1"), QStringLiteral("In graph")};
    if (!varied.Empty()) {
        // The value column bears the quantity's own label, such as "L [m]", once there is one.
        headers[ValueColumn] = Text(varied.Label());
    }
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(static_cast<int>(runs.size()));

    // Rows, runs and graph.runs share one index below, so the graph needs a point for each
    // finished run, in the same order, even for a run that is left out of the fit.
    graph = RunsGraphOf(runs, varied, Law());
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        const Run& run = runs[static_cast<std::size_t>(row)];
        const RunPoint& point = graph.runs[static_cast<std::size_t>(row)];
        // What the result is, for its unit and its name.
        const ExperimentResults results = ExperimentResultsOf(run);
        const ExperimentResults::Result* main = MainResultOf(results);

        const QDateTime start =
            QDateTime::fromMSecsSinceEpoch(run.startTime.time_since_epoch().count()).toLocalTime();
        // The table owns the items it is given, and setItem deletes the one that was in the cell
        // before; no pointer to an item may be kept across a filling.
        table->setItem(row, RunColumn, Cell(QString::number(run.number), false, true));
        table->setItem(row, StartColumn, Cell(start.toString(QStringLiteral("HH:mm:ss"))));
        table->setItem(
            row, LengthColumn,
            Cell(QString::fromStdString(FormatRunLength(run.LengthSeconds())), false, true));
        table->setItem(row, ExperimentColumn,
                       Cell(Text(ExperimentSetup::TitleOf(run.experiment.experiment))));
        const std::optional<Measured>& value = run.variedValue;
        table->setItem(row, ValueColumn,
                       Cell(value ? NumberCell(value->value) : QString(), true, true));
        // An uncertainty of 0 stands for none and leaves the cell empty, in line with TakeEdit,
        // which stores 0 for an emptied cell.
        table->setItem(
            row, ValueUncertaintyColumn,
            Cell(value && value->uncertainty > 0.0 ? NumberCell(value->uncertainty) : QString(),
                 true, true));
        // One of three texts: the value with its unit, the main quantity with the reason why it
        // has no value, or "no result" where the run has no main quantity at all.
        QString result = QStringLiteral("no result");
        QString resultUncertainty;
        if (point.result) {
            const ValueText text =
                FormatWithUncertainty(*point.result, point.resultUncertainty.value_or(0.0), 6);
            // The unit comes from main, so a point may carry a result only for a run that has a
            // main result.
            result = Text(text.value) + QLatin1Char(' ') + Text(main->unit);
            resultUncertainty = Text(text.uncertainty);
        } else if (main != nullptr) {
            result = Text(main->quantity) + QStringLiteral(": ") + Text(main->WhyNoValue());
        }
        QTableWidgetItem* resultCell = Cell(result, false, true);
        if (main != nullptr) {
            resultCell->setToolTip(Text(main->quantity));
        }
        table->setItem(row, ResultColumn, resultCell);
        QTableWidgetItem* uncertaintyCell = Cell(resultUncertainty, false, true);
        if (point.result && !run.CrossingUncertaintyHolds()) {
            // Not the whole uncertainty: the crossing times' own part is read from the run's
            // sound when the run is shown. Italics and the tip say so.
            QFont font = uncertaintyCell->font();
            font.setItalic(true);
            uncertaintyCell->setFont(font);
            uncertaintyCell->setToolTip(
                run.SoundAtHand()
                    ? QStringLiteral("Without the crossing times' own part: show the run to have "
                                     "it read from its sound")
                    : QStringLiteral("Without the crossing times' own part: the run's sound is "
                                     "not at hand"));
        }
        table->setItem(row, ResultUncertaintyColumn, uncertaintyCell);
        QTableWidgetItem* tick = Cell(QString());
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        tick->setCheckState(run.leftOutOfGraph ? Qt::Unchecked : Qt::Checked);
        // The reason a run is not in the fit, where it is not for being unticked.
        for (const RunsFit::Omission& omitted : graph.fit.omitted) {
            // "left out" is not written, because the empty tick box already says it; other reasons
            // appear beside the box.
            if (omitted.run == run.number && omitted.reason != "left out") {
                tick->setText(Text(omitted.reason));
            }
        }
        table->setItem(row, InGraphColumn, tick);
        // The run's number is kept as data of the row's first cell, from which OnItemChanged
        // learns which run was edited, whatever the row.
        table->item(row, RunColumn)->setData(Qt::UserRole, run.number);
    }
    graphView->SetGraph(graph);
    filling = false;
}

void RunsTablePanel::OnItemChanged(QTableWidgetItem* item) {
    // FillTable's own setItem and setData calls arrive here too and must not be taken for edits.
    if (filling) {
        return;
    }
    const int column = item->column();
    const int number = table->item(item->row(), RunColumn)->data(Qt::UserRole).toInt();
    // Text and tick are copied now, because the item may have been deleted by a filling before the
    // queued call runs.
    const QString typed = item->text().trimmed();
    const bool ticked = item->checkState() == Qt::Checked;
    // The table is filled again after an edit, which replaces the item being edited: that waits
    // until the edit is done with it.
    QMetaObject::invokeMethod(
        this, [this, number, column, typed, ticked] { TakeEdit(number, column, typed, ticked); },
        Qt::QueuedConnection);
}

void RunsTablePanel::TakeEdit(int number, int column, const QString& typed, bool ticked) {
    // Looked up again by number, since the run may have been removed while the call was queued.
    const KeptRun* kept = document.Runs().Find(number);
    if (kept == nullptr) {
        return;
    }
    const std::optional<Measured> before = kept->run.variedValue;
    if (column == InGraphColumn) {
        // The tick and leftOutOfGraph are opposites, so equal values mean a change: ticked while
        // the run is left out gives ChangeLeftOut(number, false). When they differ, the run
        // already is as the box says, and no undo step is made.
        if (ticked == kept->run.leftOutOfGraph) {
            ChangeLeftOut(number, !ticked);
        }
        return;
    }
    if (column != ValueColumn && column != ValueUncertaintyColumn) {
        return;
    }
    const bool isValue = column == ValueColumn;
    const QString what = isValue ? QStringLiteral("value") : QStringLiteral("uncertainty");
    std::optional<Measured> after = before;
    if (typed.isEmpty()) {
        // An empty value takes the run out of the fit; an empty uncertainty is none.
        if (isValue) {
            // The uncertainty is stored with the value and goes with it.
            after.reset();
        } else if (after) {
            after->uncertainty = 0.0;
        }
    } else {
        const std::optional<double> read = TypedNumber(typed);
        if (!read) {
            Refuse(QStringLiteral("\"%1\" is not a number: run %2's %3 stays as it was.")
                       .arg(typed)
                       .arg(kept->run.number)
                       .arg(what));
            return;
        }
        if (isValue) {
            // A new value keeps the uncertainty already given: 0.45 with 0.01, retyped as 0.5,
            // becomes 0.5 with 0.01.
            after = Measured{*read, before ? before->uncertainty : 0.0};
        } else if (after) {
            after->uncertainty = *read;
        } else {
            Refuse(QStringLiteral("Run %1 has no value yet: type its value first, then its "
                                  "uncertainty.")
                       .arg(kept->run.number));
            return;
        }
        // Value and uncertainty are checked together, as they would be stored; an empty text means
        // that they are accepted.
        const std::string problem = VariedQuantity::ValueProblem(*after);
        if (!problem.empty()) {
            Refuse(QStringLiteral("Run %1's %2 %3 is not taken: %4.")
                       .arg(kept->run.number)
                       .arg(what, typed, Text(problem)));
            return;
        }
    }
    // Typing 0.450 over 0.45 ends here: no undo step, and the document is not marked as modified.
    if (after == before) {
        FillTable();  // the cell shows the number as the table writes it
        return;
    }
    ChangeValue(number, after, QStringLiteral("Change of run %1's %2").arg(number).arg(what));
}

// Applies the change, then hands over the two steps that undo and redo it. Both hold the run's
// number, not a pointer, because the list may have moved or removed the run by the time they are
// used; for a run that is gone they do nothing. They also hold this panel, so they must not be run
// after it is destroyed.
void RunsTablePanel::ChangeValue(int number, const std::optional<Measured>& value,
                                 const QString& text) {
    KeptRun* kept = document.Runs().Find(number);
    if (kept == nullptr) {
        return;
    }
    const std::optional<Measured> before = kept->run.variedValue;
    const auto put = [this, number](const std::optional<Measured>& which) {
        if (KeptRun* run = document.Runs().Find(number)) {
            run->run.variedValue = which;
            Changed();
        }
    };
    put(value);
    pushUndo(
        text, [put, before] { put(before); }, [put, value] { put(value); });
}

// Undo simply puts the opposite, which is right only because TakeEdit calls this for a real
// change; a call with the state the run already has would make undo flip it.
void RunsTablePanel::ChangeLeftOut(int number, bool leftOut) {
    const auto put = [this, number](bool which) {
        if (KeptRun* run = document.Runs().Find(number)) {
            run->run.leftOutOfGraph = which;
            Changed();
        }
    };
    put(leftOut);
    pushUndo(
        leftOut ? QStringLiteral("Leave run %1 out of the graph").arg(number)
                : QStringLiteral("Take run %1 into the graph").arg(number),
        [put, leftOut] { put(!leftOut); }, [put, leftOut] { put(leftOut); });
}

// Undo and redo pass through here as well, so taking an edit back also marks the document as
// modified.
void RunsTablePanel::Changed() {
    document.Runs().SetModified(true);
    FillTable();
    Q_EMIT documentChanged();
}

void RunsTablePanel::OnQuantityEdited() {
    const VariedQuantity before = document.Quantity();
    const QString typed = quantity->text().trimmed();
    VariedQuantity after;
    if (!typed.isEmpty()) {
        std::string problem;
        const std::optional<VariedQuantity> read =
            VariedQuantity::FromLabel(typed.toStdString(), problem);
        if (!read) {
            // The old label is put back before the message: when the message takes the focus,
            // editingFinished may be sent again, and it must not find the refused text a second
            // time.
            quantity->setText(Text(before.Label()));
            Refuse(QStringLiteral("\"%1\" is not taken as the varied quantity: %2.")
                       .arg(typed, Text(problem)));
            return;
        }
        // With the line left empty, `after` stays a default VariedQuantity, which removes the
        // varied quantity from the document.
        after = *read;
    }
    // The label is written back in the form the quantity itself gives it, even where nothing else
    // changes.
    quantity->setText(Text(after.Label()));
    if (after == before) {
        return;
    }
    // Undo and redo come here long after the typing, so the line is set again along with the
    // table, whose value column is headed by the label.
    const auto put = [this](const VariedQuantity& which) {
        document.SetQuantity(which);
        document.Runs().SetModified(true);
        quantity->setText(Text(which.Label()));
        FillTable();
        Q_EMIT documentChanged();
    };
    put(after);
    pushUndo(
        QStringLiteral("Change of the varied quantity"), [put, before] { put(before); },
        [put, after] { put(after); });
}

bool RunsTablePanel::TableHasFocus() const {
    return table->hasFocus();
}

void RunsTablePanel::CopyRows() const {
    // The fit copied is the one the last FillTable made, the same that the graph shows.
    CopyRunsResultsToClipboard(document.Runs().FinishedRuns(), document.Quantity(), graph.fit);
}

void RunsTablePanel::Refuse(const QString& why) {
    // The table shows the run as it is, before the message waits for OK.
    FillTable();
    UserPrompts::Current().showMessage(this, why);
}

}  // namespace sonotime
