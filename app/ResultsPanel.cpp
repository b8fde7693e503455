/*
 * Lets the user say what a run measures and shows the computed results with their uncertainties.
 * Edits go from the controls through ReadControls into the setup and the shown run; new passages,
 * another run or a new analysis arrive as session signals. Both ways end in Refresh, which copies
 * the passages under gate A's lock, computes the results and hands them to FillTable. Refresh
 * skips its work when the number of passages has not changed, so a change of another kind has to
 * reset computedPassages first. While the controls are being loaded from a setup, the loading flag
 * keeps their signals from being read back.
 */
#include "ResultsPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "CrossingTables.h"
#include "DisplayOutput.h"
#include "DrawResultsPlot.h"
#include "GatePairing.h"
#include "Readout.h"
#include "RunList.h"
#include "SonotimeSession.h"
#include "SoundCrossingUncertainty.h"

namespace sonotime {
namespace {

// The range starts at 0, so no field takes a negative number. The box also rounds what the program
// sets: with 4 decimals, 0.12346 is held as 0.1235.
QDoubleSpinBox* NumberBox(double max, int decimals, const QString& suffix, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0.0, max);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setAccelerated(true);
    return box;
}

// A parameter and its uncertainty side by side.
QWidget* PairRow(QWidget* value, QWidget* uncertainty, QWidget* parent) {
    // The layout makes the row the parent of both fields. ShowParameterRows relies on this when it
    // reaches the row through parentWidget().
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(value, 1);
    layout->addWidget(new QLabel(QStringLiteral("\u00B1"), row));
    layout->addWidget(uncertainty, 1);
    return row;
}

// Four significant digits, whatever the size: 0.00123456 becomes 0.001235.
QString Number(double value) {
    return QString::number(value, 'g', 4);
}

}  // namespace

// The session and the list of runs are held by reference and must outlive the panel. The controls
// are built and filled before the signals are connected, so building them starts no reading or
// computing.
ResultsPanel::ResultsPanel(SonotimeSession& session, RunList& runs, QWidget* parent)
    : QDockWidget(QStringLiteral("Results"), parent), session(session), runs(runs) {
    // The main window's saved layout recognises a dock by its object name, so a new name would
    // lose its kept place.
    setObjectName(QStringLiteral("results"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);

    experiment = new QComboBox(body);
    experiment->setObjectName(QStringLiteral("experiment"));
    // Entry k of the list is All()[k]. The code that turns the current index into an experiment,
    // or enables entries, depends on this order.
    for (const Experiment kind : ExperimentSetup::All()) {
        experiment->addItem(QString::fromUtf8(ExperimentSetup::TitleOf(kind).data(),
                                              ExperimentSetup::TitleOf(kind).size()));
    }
    experiment->setToolTip(QStringLiteral("What the run measures"));

    form = new QFormLayout();
    form->addRow(QStringLiteral("&Experiment:"), experiment);
    flagUncertainty = NumberBox(1.0, 5, QStringLiteral(" m"), body);
    // The length itself is the options' flag length; here only how sure it is.
    flagUncertainty->setToolTip(
        QStringLiteral("The standard uncertainty of the flag length set in Options"));
    form->addRow(QStringLiteral("Flag length uncertainty:"), flagUncertainty);
    pendulumLength = NumberBox(ExperimentSetup::MaxPendulumLength, 4, QStringLiteral(" m"), body);
    pendulumLengthUncertainty = NumberBox(1.0, 4, QStringLiteral(" m"), body);
    pendulumLength->setObjectName(QStringLiteral("pendulumLength"));
    form->addRow(QStringLiteral("Length L:"),
                 PairRow(pendulumLength, pendulumLengthUncertainty, body));
    amplitude = NumberBox(ExperimentSetup::MaxAmplitude, 1, QStringLiteral("\u00B0"), body);
    // The box shows this text at its minimum, 0, which ReadControls takes as no amplitude given.
    amplitude->setSpecialValueText(QStringLiteral("small"));
    amplitudeUncertainty =
        NumberBox(ExperimentSetup::MaxAmplitude, 1, QStringLiteral("\u00B0"), body);
    form->addRow(QStringLiteral("Amplitude:"), PairRow(amplitude, amplitudeUncertainty, body));
    stripeSpacing = NumberBox(ExperimentSetup::MaxStripeSpacing, 4, QStringLiteral(" m"), body);
    stripeSpacingUncertainty = NumberBox(0.1, 5, QStringLiteral(" m"), body);
    stripeSpacing->setObjectName(QStringLiteral("stripeSpacing"));
    form->addRow(QStringLiteral("Stripe spacing:"),
                 PairRow(stripeSpacing, stripeSpacingUncertainty, body));
    spokes = new QSpinBox(body);
    spokes->setObjectName(QStringLiteral("spokes"));
    spokes->setRange(0, ExperimentSetup::MaxSpokes);
    spokes->setSpecialValueText(QStringLiteral("none"));
    form->addRow(QStringLiteral("Spokes:"), spokes);
    pulleyRadius = NumberBox(ExperimentSetup::MaxPulleyRadius, 4, QStringLiteral(" m"), body);
    pulleyRadiusUncertainty = NumberBox(0.1, 5, QStringLiteral(" m"), body);
    pulleyRadius->setObjectName(QStringLiteral("pulleyRadius"));
    form->addRow(QStringLiteral("Radius r:"), PairRow(pulleyRadius, pulleyRadiusUncertainty, body));
    gateDistanceUncertainty = NumberBox(1.0, 4, QStringLiteral(" m"), body);
    gateDistanceUncertainty->setToolTip(
        QStringLiteral("The standard uncertainty of the gate distance set in Options"));
    form->addRow(QStringLiteral("Gate distance uncertainty:"), gateDistanceUncertainty);
    leftOutText = new QLineEdit(body);
    leftOutText->setObjectName(QStringLiteral("leftOut"));
    leftOutText->setPlaceholderText(QStringLiteral("none"));
    leftOutText->setToolTip(
        QStringLiteral("Passages (the N column's numbers) the results leave out, such as 3,7,12"));
    form->addRow(QStringLiteral("&Leave out:"), leftOutText);
    layout->addLayout(form);

    table = new QTableWidget(0, 5, body);
    table->setObjectName(QStringLiteral("resultsTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value"),
                                      QStringLiteral("\u00B1"), QStringLiteral("Unit"),
                                      QStringLiteral("N")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // FillTable fits the columns to their texts once a refresh has changed a cell: a header
    // that resized itself to its contents would measure every cell again at each cell set.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setToolTip(QStringLiteral("Enter or Budget... shows what each uncertainty is made of"));
    // Lets eventFilter see the Enter key before the table does.
    table->installEventFilter(this);
    layout->addWidget(table, 1);
    modeNote = new QLabel(body);
    modeNote->setObjectName(QStringLiteral("modeNote"));
    modeNote->setWordWrap(true);
    modeNote->hide();
    layout->addWidget(modeNote);
    budget = new QPushButton(QStringLiteral("&Budget..."), body);
    budget->setToolTip(QStringLiteral("What each part contributes to every uncertainty"));
    layout->addWidget(budget);
    setWidget(body);

    connect(budget, &QPushButton::clicked, this, &ResultsPanel::ShowBudget);
    connect(experiment, &QComboBox::currentIndexChanged, this, [this] {
        // The rows follow the choice even while ShowSetup loads the controls; ReadControls then
        // returns at once because of the loading flag.
        ShowParameterRows();
        // The run holds the choice before pendulum mode analyses it again.
        ReadControls();
        // Toggling pendulum mode while a setup is being loaded would act on half-loaded controls.
        // Callers of ShowSetup that need the mode matched do it themselves afterwards.
        if (!loading) {
            MatchPendulumMode();
        }
    });
    for (QDoubleSpinBox* box :
         {flagUncertainty, pendulumLength, pendulumLengthUncertainty, amplitude,
          amplitudeUncertainty, stripeSpacing, stripeSpacingUncertainty, pulleyRadius,
          pulleyRadiusUncertainty, gateDistanceUncertainty}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &ResultsPanel::ReadControls);
    }
    connect(spokes, &QSpinBox::valueChanged, this, &ResultsPanel::ReadControls);
    // The text is read when the editing ends, not at each key, so "3,1" on the way to "3,12" does
    // not leave out passage 1.
    connect(leftOutText, &QLineEdit::editingFinished, this, &ResultsPanel::ReadLeftOutText);

    SonotimeSession* measured = &session;
    // While measuring, the results follow the passages a few times a second at most: a picket
    // fence's dozens of passages a second would otherwise rebuild the table at every one.
    liveRefresh = new QTimer(this);
    // The first arrival starts the timer and later ones find it active, so the passages that come
    // in during one wait share a single refresh.
    liveRefresh->setSingleShot(true);
    liveRefresh->setInterval(LiveRefreshMilliseconds);
    connect(liveRefresh, &QTimer::timeout, this, &ResultsPanel::Refresh);
    connect(measured, &SonotimeSession::valuesArrived, this, [this] {
        if (!this->session.Running()) {
            Refresh();
        } else if (!liveRefresh->isActive()) {
            liveRefresh->start();
        }
    });
    connect(measured, &SonotimeSession::shownDataChanged, this, [this] {
        // Another run can have the same number of passages as the last one. Without the reset,
        // Refresh would take its results for already computed.
        computedPassages.reset();
        crossingsRead = false;
        // The run's own setup is loaded before the gates are matched, since matching may change
        // the experiment just loaded. Pendulum mode is matched only if it did.
        LoadShownRun();
        if (MatchGates()) {
            MatchPendulumMode();
        }
        Refresh();
    });
    connect(measured, &SonotimeSession::runReanalysed, this, [this](int number) {
        // A recording opened becomes a new run: it measures the experiment chosen, as a run
        // started does, rather than the plain gate it was made with.
        if (number != 0 && number != loadedRun && number == this->session.ShownRun()) {
            OnRunStarted(number);
        }
        computedPassages.reset();
        crossingsRead = false;
        Refresh();
    });
    connect(measured, &SonotimeSession::runStarted, this, &ResultsPanel::OnRunStarted);
    // An experiment chosen while measuring takes its pendulum mode once the run is over: the
    // finished run is analysed again from its sound, as the command line analyses it.
    connect(measured, &SonotimeSession::runEnded, this, [this] {
        MatchPendulumMode();
        ShowModeNote();
    });
    MatchGates();
    ShowParameterRows();
    Refresh();
}

// Returning true ends the key press here, so the table does not handle Enter as well. Other keys
// go on to it.
bool ResultsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowBudget();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void ResultsPanel::MatchPendulumMode() {
    // A pendulum is timed over whole periods; a picket fence or a pulley needs every passage,
    // or each interval would span two stripes or spokes. The detectors keep their mode while
    // measuring: a run's intervals are all of one kind.
    if (session.Running()) {
        return;
    }
    // Two gates pair every passage at one gate with one at the other: pendulum mode, which
    // keeps every second, would lose pairs.
    const Experiment measured = setup.ForGates(session.Settings().twoGates);
    const bool wantsPendulumMode = measured == Experiment::Pendulum;
    const bool needsEveryPassage = measured == Experiment::PicketFence ||
                                   measured == Experiment::Pulley ||
                                   measured == Experiment::TwoGates;
    const bool pendulumMode = session.Settings().pendulum;
    // The call below flips the mode, so it may be reached only when the mode is wrong. The plain
    // gate is in neither group and keeps the mode it has: its intervals may be measured either
    // way.
    if ((wantsPendulumMode && !pendulumMode) || (needsEveryPassage && pendulumMode)) {
        session.TogglePendulumMode();
    }
}

// Makes the list of experiments and the chosen one fit the number of gates. Returns true when the
// experiment had to change, which tells the caller that pendulum mode may need matching too.
bool ResultsPanel::MatchGates() {
    const bool twoGates = session.Settings().twoGates;
    if (auto* items = qobject_cast<QStandardItemModel*>(experiment->model())) {
        const auto& all = ExperimentSetup::All();
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (QStandardItem* item = items->item(static_cast<int>(k))) {
                // With two gates only the two-gate experiment can be chosen; with one gate it is
                // the only one that cannot.
                item->setEnabled((all[k] == Experiment::TwoGates) == twoGates);
            }
        }
    }
    if (const Experiment measured = setup.ForGates(twoGates); measured != setup.experiment) {
        // A copy is changed, not the setup itself: ShowSetup compares the two to decide whether to
        // emit setupChanged.
        ExperimentSetup matched = setup;
        matched.experiment = measured;
        ShowSetup(matched);
        return true;
    }
    return false;
}

// True for a pendulum timed with one gate and without pendulum mode once sound was lost in the
// run. Refresh then shows no periods, and ShowModeNote tells why. When the run ends,
// MatchPendulumMode can switch the mode on.
bool ResultsPanel::PeriodsWaitForStop() const {
    return session.Running() && setup.experiment == Experiment::Pendulum &&
           !session.Settings().twoGates && !session.Settings().pendulum && session.RunLostSound();
}

// Explains a mismatch of experiment and detector mode, which can last only while measuring,
// because MatchPendulumMode leaves a running run alone. An empty text hides the note.
void ResultsPanel::ShowModeNote() {
    QString text;
    if (session.Running() && !session.Settings().twoGates) {
        const bool pendulumMode = session.Settings().pendulum;
        const Experiment kind = setup.experiment;
        if (kind == Experiment::Pendulum && !pendulumMode) {
            text = PeriodsWaitForStop()
                       ? QStringLiteral(
                             "Periods after Stop: sound was lost in this run, which "
                             "is measured without pendulum mode.")
                       : QStringLiteral(
                             "Periods from every second passage: this run is "
                             "measured without pendulum mode.");
        } else if ((kind == Experiment::PicketFence || kind == Experiment::Pulley) &&
                   pendulumMode) {
            text = QStringLiteral(
                "Results after Stop: this run is measured in pendulum mode, "
                "which keeps every second passage.");
        }
    }
    // Refresh calls this each time, so the label is left alone while its text stays the same.
    if (text != modeNote->text()) {
        modeNote->setText(text);
    }
    modeNote->setVisible(!text.isEmpty());
}

void ResultsPanel::ShowParameterRows() {
    // The index is -1 when no entry is selected; the first experiment is taken then.
    const Experiment kind = ExperimentSetup::All()[std::max(experiment->currentIndex(), 0)];
    const auto show = [this](QWidget* field, bool visible) { form->setRowVisible(field, visible); };
    show(flagUncertainty, kind == Experiment::Gate || kind == Experiment::TwoGates);
    // A pair of fields sits in one row widget, and the form knows only that widget, so the parent
    // is what is shown or hidden.
    show(pendulumLength->parentWidget(), kind == Experiment::Pendulum);
    show(amplitude->parentWidget(), kind == Experiment::Pendulum);
    show(stripeSpacing->parentWidget(), kind == Experiment::PicketFence);
    show(spokes, kind == Experiment::Pulley);
    show(pulleyRadius->parentWidget(), kind == Experiment::Pulley);
    show(gateDistanceUncertainty, kind == Experiment::TwoGates);
}

void ResultsPanel::LoadShownRun() {
    const KeptRun* shown = runs.Find(session.ShownRun());
    const int number = shown != nullptr ? shown->run.number : 0;
    // With the same run still shown, the controls keep what they hold. With no run shown they stay
    // too, and loadedRun becomes 0, so that the next run shown is loaded.
    if (shown == nullptr || number == loadedRun) {
        loadedRun = number;
        return;
    }
    loadedRun = number;
    leftOut = shown->run.leftOut;
    ShowSetup(shown->run.experiment);
    leftOutText->setText(QString::fromStdString(leftOut.Text()));
    leftOutText->setStyleSheet(QString());
    Q_EMIT leftOutChanged();
}

// Takes over a setup from outside the panel, such as kept settings. It passes through the controls
// and back, so the shown run gets the values as the fields round and limit them.
void ResultsPanel::Choose(const ExperimentSetup& chosen) {
    ShowSetup(chosen);
    MatchGates();
    // What the fields can hold is what is chosen: a value beyond a field's range is not kept.
    ReadControls();
    // Kept settings of a pendulum without pendulum mode (or a picket fence with it) are made
    // to agree with the experiment.
    MatchPendulumMode();
}

void ResultsPanel::ShowSetup(const ExperimentSetup& shown) {
    // Compared before the setup is overwritten, as the signal at the end depends on it.
    const bool changed = shown != setup;
    setup = shown;
    // Each setValue below may emit valueChanged. Without the flag, ReadControls would run after
    // the first field and overwrite the new setup with the old contents of the fields not yet
    // loaded.
    loading = true;
    const auto& all = ExperimentSetup::All();
    experiment->setCurrentIndex(
        static_cast<int>(std::find(all.begin(), all.end(), setup.experiment) - all.begin()));
    flagUncertainty->setValue(setup.flagLength.uncertainty);
    pendulumLength->setValue(setup.pendulumLength.value);
    pendulumLengthUncertainty->setValue(setup.pendulumLength.uncertainty);
    amplitude->setValue(setup.amplitude ? setup.amplitude->value : 0.0);
    amplitudeUncertainty->setValue(setup.amplitude ? setup.amplitude->uncertainty : 0.0);
    stripeSpacing->setValue(setup.stripeSpacing.value);
    stripeSpacingUncertainty->setValue(setup.stripeSpacing.uncertainty);
    spokes->setValue(setup.spokes);
    pulleyRadius->setValue(setup.pulleyRadius.value);
    pulleyRadiusUncertainty->setValue(setup.pulleyRadius.uncertainty);
    gateDistanceUncertainty->setValue(setup.gateDistance.uncertainty);
    loading = false;
    // Emitted last, so that receivers find the controls and the setup in agreement and the flag
    // cleared.
    if (changed) {
        Q_EMIT setupChanged();
    }
}

// Carries the controls into the setup and the shown run, then recomputes. It does nothing while
// ShowSetup is loading the controls.
void ResultsPanel::ReadControls() {
    if (loading) {
        return;
    }
    const ExperimentSetup before = setup;
    setup.experiment = ExperimentSetup::All()[std::max(experiment->currentIndex(), 0)];
    // Only the uncertainty is read here: the flag length itself comes from gate A's engine in
    // Refresh, and the gate distance likewise from the session's settings.
    setup.flagLength.uncertainty = flagUncertainty->value();
    setup.pendulumLength = {pendulumLength->value(), pendulumLengthUncertainty->value()};
    setup.amplitude.reset();
    // An amplitude of 0 means none was given, and its uncertainty is dropped with it.
    if (amplitude->value() > 0.0) {
        setup.amplitude = Measured{amplitude->value(), amplitudeUncertainty->value()};
    }
    setup.stripeSpacing = {stripeSpacing->value(), stripeSpacingUncertainty->value()};
    setup.spokes = spokes->value();
    setup.pulleyRadius = {pulleyRadius->value(), pulleyRadiusUncertainty->value()};
    setup.gateDistance.uncertainty = gateDistanceUncertainty->value();
    if (KeptRun* shown = runs.Find(session.ShownRun())) {
        // The run list is marked modified only by a real difference, so a control that reports the
        // same values again leaves it unmodified.
        if (shown->run.experiment != setup || shown->run.leftOut != leftOut) {
            const ExperimentSetup previous = shown->run.experiment;
            shown->run.experiment = setup;
            shown->run.leftOut = leftOut;
            runs.SetModified(true);
            Q_EMIT experimentChanged();
            // The signal carries the setup as it was before the edit. A change of the left-out
            // passages alone does not come this way: ReadLeftOutText reports it with
            // leftOutEdited.
            if (previous != setup) {
                Q_EMIT experimentEdited(shown->run.number, previous);
            }
        }
    }
    if (setup != before) {
        Q_EMIT setupChanged();
    }
    // A new parameter leaves the number of passages as it was, so Refresh would otherwise keep the
    // old results.
    computedPassages.reset();
    Refresh();
}

void ResultsPanel::ReadLeftOutText() {
    // Spaces are removed first, so "3, 7, 12" is read as "3,7,12".
    const auto read = LeftOutPassages::Read(leftOutText->text().remove(' ').toStdString());
    if (!read) {
        // The passages stay as they were until the text is a list of numbers again.
        leftOutText->setStyleSheet(QStringLiteral("color: #c00000"));
        return;
    }
    leftOutText->setStyleSheet(QString());
    // The field also finishes editing when it merely loses the focus. An unchanged list then
    // causes no signal and no new results.
    if (*read == leftOut) {
        return;
    }
    // Copied first, because SetLeftOut overwrites the member and the signal needs the former
    // passages.
    const LeftOutPassages before = leftOut;
    SetLeftOut(*read);
    Q_EMIT leftOutEdited(before);
}

// Sets the passages without emitting leftOutEdited, so a change made by the program is not
// reported as the user's edit. The field is rewritten from the passages, which also removes the
// red of a text that could not be read.
void ResultsPanel::SetLeftOut(const LeftOutPassages& passages) {
    leftOut = passages;
    leftOutText->setText(QString::fromStdString(leftOut.Text()));
    leftOutText->setStyleSheet(QString());
    // This stores the passages in the shown run and computes the results without them.
    ReadControls();
    Q_EMIT leftOutChanged();
}

void ResultsPanel::OnRunStarted(int number) {
    // The numbers belong to the previous run's passages and would leave out unrelated ones here.
    leftOut = {};
    leftOutText->clear();
    Q_EMIT leftOutChanged();
    MatchGates();
    if (KeptRun* started = runs.Find(number)) {
        started->run.experiment = setup;
        // The run's own settings decide between the one-gate and two-gate experiments, not the
        // panel's choice.
        started->run.experiment.experiment = setup.ForGates(started->run.settings.twoGates);
        started->run.leftOut = {};
    }
    // The run now counts as loaded, so the next shownDataChanged does not load its setup over the
    // controls.
    loadedRun = number;
    computedPassages.reset();
    // A long previous run may have stretched the interval; the new run begins with the shortest
    // wait.
    liveRefresh->setInterval(LiveRefreshMilliseconds);
}

void ResultsPanel::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // What arrived while the panel was hidden.
    Refresh();
}

// Computes the results of the passages known now and fills the table. While measuring it also
// measures its own time to set the next wait.
void ResultsPanel::Refresh() {
    if (isHidden()) {
        return;  // a hidden panel computes nothing; it catches up once it is shown
    }
    ShowModeNote();
    const auto started = std::chrono::steady_clock::now();
    // The flag length and gate distance are filled into this copy, so the panel's setup is not
    // changed by a refresh and no signal is due.
    ExperimentSetup whole = setup;
    const MeasurementEngine& gateA = session.GateA();
    CrossingTables tables;
    std::vector<double> entriesA, exitsA, entriesB, exitsB;
    const bool twoGates = session.Settings().twoGates;
    {
        const auto lock = gateA.Lock();
        whole.flagLength.value = gateA.distance;
        whole.gateDistance.value = session.Settings().gateDistance;
        // The sum marks the state the results were computed for. With one gate, none dropped, 12
        // rising and 11 falling give 23, and the next passage makes it 24. With two gates, gate
        // B's entries and exits are added, so a passage at either gate counts.
        const std::size_t passages =
            static_cast<std::size_t>(gateA.droppedPassages) +
            static_cast<std::size_t>(gateA.risingCount) +
            static_cast<std::size_t>(gateA.fallingCount) +
            (twoGates ? session.Passages().Entries(GatePassages::B).size() +
                            session.Passages().Exits(GatePassages::B).size()
                      : 0);
        if (computedPassages == passages) {
            return;  // nothing new since the last results
        }
        computedPassages = passages;
        if (twoGates) {
            const GatePassages& log = session.Passages();
            // The spans only point into the log, which may grow once the lock is released, so the
            // times are copied while it is held.
            const auto copy = [](std::span<const double> cells) {
                return std::vector<double>(cells.begin(), cells.end());
            };
            entriesA = copy(log.Entries(GatePassages::A));
            exitsA = copy(log.Exits(GatePassages::A));
            entriesB = copy(log.Entries(GatePassages::B));
            exitsB = copy(log.Exits(GatePassages::B));
        }
    }
    // The crossings are read from the sound only when no run is being measured, and once per shown
    // data. This comes after the block that holds gate A's lock, because ComputeCrossings takes
    // that lock itself.
    if (!crossingsRead && !session.Running()) {
        ReadCrossings();
    }
    // A null pointer says that the crossing times were not estimated; their part then has no value
    // in the budget.
    const CrossingUncertainty* uncertaintyA = crossingsA ? &*crossingsA : nullptr;
    const CrossingUncertainty* uncertaintyB = crossingsB ? &*crossingsB : nullptr;
    // The run's calibration, or the uncalibrated card's 100 ppm.
    const double clockUncertainty = session.Capture().ClockUncertainty();
    if (twoGates) {
        whole.experiment = Experiment::TwoGates;
        const GatePairing::Gate a{entriesA, exitsA};
        const GatePairing::Gate b{entriesB, exitsB};
        results = ExperimentResults::OfPairs(
            GatePairing::From(a, b, whole.flagLength.value, whole.gateDistance.value), a, b,
            leftOut, uncertaintyA, uncertaintyB, whole, clockUncertainty);
    } else if (PeriodsWaitForStop()) {
        // An empty result clears the table, so that no periods from the run with lost sound stay
        // on view.
        results = ExperimentResults{};
        results.experiment = Experiment::Pendulum;
    } else {
        // One gate gives no pairs, so a setup still naming the two-gate experiment is computed as
        // a plain gate.
        if (whole.experiment == Experiment::TwoGates) {
            whole.experiment = Experiment::Gate;
        }
        results = ExperimentResults::Of(CrossingTables::ReadFrom(gateA), whole, leftOut,
                                        uncertaintyA, clockUncertainty);
    }
    FillTable();
    if (session.Running()) {
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        // The next wait grows with the time this refresh took, within the two limits, so a long
        // run with many passages does not keep the window busy with its table.
        liveRefresh->setInterval(static_cast<int>(std::clamp(took * LiveWaitPerRefreshTime,
                                                             double{LiveRefreshMilliseconds},
                                                             double{LongestLiveWaitMilliseconds})));
    }
}

// Computes the crossings' uncertainty and keeps it in the run, so that it goes with the run's
// data.
void ResultsPanel::ReadCrossings() {
    ComputeCrossings();
    KeptRun* shown = runs.Find(session.ShownRun());
    // Only a complete estimate of a finished run is kept: with two gates, both gates must have
    // one.
    if (!crossingsA || shown == nullptr || shown->running ||
        (shown->run.settings.twoGates && !crossingsB)) {
        return;
    }
    // With one gate there is no estimate for gate B, and an empty one takes its place.
    KnownCrossingUncertainty known{shown->run.settings, *crossingsA,
                                   crossingsB.value_or(CrossingUncertainty{})};
    shown->run.crossingUncertainty = std::move(known);
    // The engine's tables the crossings were read for are the run's own, unless the run was
    // analysed again meanwhile: then the run does not take them.
    if (!shown->run.CrossingUncertaintyHolds()) {
        shown->run.crossingUncertainty.reset();
        return;
    }
    Q_EMIT crossingsKept();
}

// Estimates the crossing times' uncertainty from the run's sound, for one gate or two. On failure
// the members stay empty, and the budget says that the part was not estimated.
void ResultsPanel::ComputeCrossings() {
    crossingsA.reset();
    crossingsB.reset();
    if (session.Analysis().Busy()) {
        // The run's values are on their way; once they are there (shownDataChanged) the
        // crossings are read from them, not from the whole sound read again meanwhile.
        return;
    }
    // Set before the checks below, so a run without sound at hand is not tried again at each
    // refresh. The return above leaves it false, which lets a later refresh try once the analysis
    // is done. New shown data or a new analysis clears it.
    crossingsRead = true;
    const KeptRun* shown = runs.Find(session.ShownRun());
    if (shown == nullptr || shown->running || !shown->run.SoundAtHand()) {
        return;
    }
    const std::string path = shown->run.sound.file.string();
    const std::span<const SoundGap> gaps = shown->run.sound.gaps;
    const RunSettings& settings = shown->run.settings;
    std::string failure;  // the crossings' part then stays "not estimated"
    // The values the window holds for the run serve where they are the run's.
    const ShownRunAnalysis& analysis = session.Analysis();
    if (!settings.twoGates) {
        // The single gate's engine is handed over whole, while two gates need their passages
        // copied from the shared log below.
        crossingsA = CrossingUncertaintyFromSound(
            path, settings, gaps, session.GateA(), failure,
            analysis.ValuesOfShownRun(path, settings, GatePassages::A));
        return;
    }
    const MeasurementEngine& gateA = session.GateA();
    const MeasurementEngine& gateB = session.GateB();
    std::vector<double> entriesA, exitsA, entriesB, exitsB;
    double thresholdA = 0.0, hysteresisA = 0.0, thresholdB = 0.0, hysteresisB = 0.0;
    {
        // Both locks are held together, gate A's first, so the passages and the detectors'
        // thresholds are of the same state. The sound is read after they are released, since
        // reading it may take long.
        const auto lockA = gateA.Lock();
        const auto lockB = gateB.Lock();
        const GatePassages& log = session.Passages();
        entriesA.assign(log.Entries(GatePassages::A).begin(), log.Entries(GatePassages::A).end());
        exitsA.assign(log.Exits(GatePassages::A).begin(), log.Exits(GatePassages::A).end());
        entriesB.assign(log.Entries(GatePassages::B).begin(), log.Entries(GatePassages::B).end());
        exitsB.assign(log.Exits(GatePassages::B).begin(), log.Exits(GatePassages::B).end());
        thresholdA = gateA.threshold;
        hysteresisA = gateA.hysteresis;
        thresholdB = gateB.threshold;
        hysteresisB = gateB.hysteresis;
    }
    const ReducedValues* keptA = analysis.ValuesOfShownRun(path, settings, GatePassages::A);
    const ReducedValues* keptB = analysis.ValuesOfShownRun(path, settings, GatePassages::B);
    if (keptA == nullptr && keptB == nullptr) {
        // Neither gate's values are at hand: the sound is read once for both, their values in a
        // scratch file of the cache folder rather than in memory.
        const auto both = CrossingUncertaintyFromSound(
            path, settings, gaps, GateCrossings{thresholdA, hysteresisA, entriesA, exitsA},
            GateCrossings{thresholdB, hysteresisB, entriesB, exitsB}, failure,
            runs.CacheFolder().toStdString());
        if (both) {
            crossingsA = both->a;
            crossingsB = both->b;
        }
        return;
    }
    // At least one gate has its values at hand here. The other's pointer may be null, and each
    // gate is then handled by itself: A on the left channel, B on the right.
    crossingsA = CrossingUncertaintyFromSound(path, settings, InputChannel::Left, gaps, thresholdA,
                                              hysteresisA, entriesA, exitsA, failure, keptA);
    crossingsB = CrossingUncertaintyFromSound(path, settings, InputChannel::Right, gaps, thresholdB,
                                              hysteresisB, entriesB, exitsB, failure, keptB);
}

// Writes the results into the table, touching only the cells that changed, and fits the columns
// when that is needed.
void ResultsPanel::FillTable() {
    // The columns are fitted again only when a text's width changes: a new passage mostly moves
    // a digit for another of the same width.
    bool widthChanged = table->rowCount() != static_cast<int>(results.results.size());
    const QFontMetrics metrics = table->fontMetrics();
    table->setRowCount(static_cast<int>(results.results.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const ExperimentResults::Result& result = results.results[static_cast<std::size_t>(r)];
        // Without a value, the value column gives the reason and the uncertainty stays empty.
        QString value = QString::fromStdString(result.WhyNoValue());
        QString uncertainty;
        if (result.value) {
            // A value without an uncertainty is formatted with 0 in its place.
            const ValueText text =
                FormatWithUncertainty(*result.value, result.uncertainty.value_or(0.0), 6);
            value = QString::fromStdString(text.value);
            uncertainty = QString::fromStdString(text.uncertainty);
        }
        const QString cells[] = {QString::fromStdString(result.quantity), value, uncertainty,
                                 QString::fromStdString(result.unit),
                                 QString::number(result.count)};
        // A cell is written only when its text changes: a new passage moves a few digits.
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* item = table->item(r, c);
            // Rows that setRowCount has just added hold no items yet. The table owns the items
            // given to it and deletes them with their rows.
            if (item == nullptr) {
                item = new QTableWidgetItem();
                // The columns of numbers, which are value, uncertainty and N, are aligned right.
                if (c == 1 || c == 2 || c == 4) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                table->setItem(r, c, item);
            }
            if (const QString shown = item->text(); shown != cells[c]) {
                // Going from 1.682 to 1.683 keeps the width in a font with digits of equal width,
                // while 9.99 to 10.01 does not. Once a change has been found, the remaining texts
                // are not measured.
                widthChanged = widthChanged || metrics.horizontalAdvance(shown) !=
                                                   metrics.horizontalAdvance(cells[c]);
                item->setText(cells[c]);
            }
        }
    }
    budget->setEnabled(!results.results.empty());
    if (!widthChanged) {
        return;
    }
    // Every column stays in sight, N the last: the panel is at least as wide as the table.
    table->resizeColumnsToContents();
    // The frame counts on both sides: a frame of 1 and columns of 90, 70, 60, 40 and 30 need 2 +
    // 290 = 292. The width is set anew each time, so it can also shrink.
    int width = 2 * table->frameWidth();
    for (int c = 0; c < table->columnCount(); ++c) {
        width += table->horizontalHeader()->sectionSize(c);
    }
    table->setMinimumWidth(width);
}

// Builds the text from the results of the last refresh and computes nothing itself.
QString ResultsPanel::BudgetText() const {
    QString text;
    for (const ExperimentResults::Result& result : results.results) {
        text += QString::fromStdString(ResultLabel(result)) + QLatin1Char('\n');
        if (!result.value) {
            // A result without a value has no parts to list, so only its label appears.
            continue;
        }
        const ExperimentResults::Budget& parts = result.budget;
        const QString unit = QString::fromStdString(result.unit);
        // The unit, %5, follows three of the parts. The crossing times bring theirs inside %4,
        // because "not estimated here" must stand without one.
        text += QStringLiteral(
                    "    statistical %1 %5, parameters %2 %5, clock %3 %5, crossing "
                    "times %4\n")
                    .arg(Number(parts.statistical), Number(parts.parameters), Number(parts.clock),
                         parts.crossings ? Number(*parts.crossings) + QLatin1Char(' ') + unit
                                         : QStringLiteral("not estimated here"),
                         unit);
        if (result.spread) {
            // The extremes to the digits the value is given to, so that a spread of a few
            // microseconds in a period of seconds shows rather than "minimum 1.682, maximum 1.682".
            const auto extreme = [](double value) { return QString::number(value, 'g', 7); };
            text += QStringLiteral("    standard deviation %1, minimum %2, maximum %3\n")
                        .arg(Number(result.spread->standardDeviation.value_or(0.0)),
                             extreme(*result.spread->minimum), extreme(*result.spread->maximum));
        }
    }
    return text;
}

void ResultsPanel::ShowBudget() {
    // The button is disabled without results, but Enter in the table still leads here.
    if (results.results.empty()) {
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Uncertainty budget"),
                    QStringLiteral("Each standard uncertainty adds its parts in quadrature. The "
                                   "clock is taken to be right to %1 ppm.")
                        .arg(QString::number(session.Capture().clockPpmUncertainty, 'g', 3)),
                    QMessageBox::Ok, this);
    box.setInformativeText(BudgetText());
    box.exec();
}

bool ResultsPanel::TableHasFocus() const {
    return table->hasFocus();
}

void ResultsPanel::CopyResults() const {
    // The results themselves are copied, not the table's texts, so the shortened numbers on view
    // do not limit what is handed on.
    CopyResultsToClipboard(results);
}

}  // namespace sonotime
