#pragma once

#include <QDockWidget>
#include <optional>

#include "Experiment.h"
#include "ExperimentResults.h"
#include "LeftOutPassages.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace sonotime {

class RunList;
class SonotimeSession;

// Beside the display: the experiment of the run shown, with its parameters and their
// uncertainties, the passages its results leave out, and its results, each value ± standard
// uncertainty with its unit and N. It follows the run shown, live while measuring and at once
// after an analysis again; "Budget..." (or Enter in the table) shows what each part of every
// uncertainty contributes. A change of the experiment or its parameters is kept with the run
// shown, and new runs start with the experiment chosen last.
class ResultsPanel : public QDockWidget {
    Q_OBJECT

  public:
    ResultsPanel(SonotimeSession& session, RunList& runs, QWidget* parent = nullptr);

    // Computes the results of the run shown again, from its tables as they are now, unless the
    // panel is hidden.
    void Refresh();
    // A run began: it measures the experiment chosen, with every passage in its results.
    void OnRunStarted(int number);
    // The results as a table on the clipboard, as "Copy" does while the results table has the
    // focus (the panel's fields take no part: the window's Copy stays the display's there).
    void CopyResults() const;
    bool TableHasFocus() const;
    // What the budget dialog shows.
    QString BudgetText() const;
    // The results last computed: while the panel is hidden, those it showed last.
    const ExperimentResults& Results() const { return results; }
    const ExperimentSetup& Setup() const { return setup; }
    // Takes `chosen` as the experiment new runs measure (the run shown keeps its own), as the
    // window's start does with the one kept from the last time.
    void Choose(const ExperimentSetup& chosen);
    // The passages (table rows, from 0) the results of the run shown leave out.
    const LeftOutPassages& LeftOut() const { return leftOut; }
    // Leaves `passages` out of the results of the run shown, kept with it; the results follow
    // at once and the text field shows them.
    void SetLeftOut(const LeftOutPassages& passages);

  Q_SIGNALS:
    // The experiment or what it leaves out changed: the document holds a change.
    void experimentChanged();
    // The crossing times' uncertainty of the run shown was read from its sound and is kept with
    // the run, so that its results elsewhere (the runs table, an export) take it too.
    void crossingsKept();
    // The experiment chosen or one of its parameters changed, with or without a run shown.
    void setupChanged();
    // The passages left out are others: another run is shown, or they were changed.
    void leftOutChanged();
    // The user changed the passages left out in the text field; they were `before`.
    void leftOutEdited(const LeftOutPassages& before);
    // The user changed the experiment or a parameter of run `run`, shown; it was `before`.
    void experimentEdited(int run, const sonotime::ExperimentSetup& before);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ShowBudget();
    void LoadShownRun();
    // Puts `shown` into the fields as the experiment chosen, without analysing anything again.
    void ShowSetup(const ExperimentSetup& shown);
    void ReadControls();
    void ReadLeftOutText();
    void ShowParameterRows();
    // Turns the detectors' pendulum mode on for a pendulum and off for a picket fence or a
    // pulley, unless a run is being measured.
    void MatchPendulumMode();
    // Offers in the experiment's list what the gates measured with can measure, and shows the
    // experiment they measure of the one chosen: two gates the Two gates experiment alone.
    // True when that changed the experiment shown.
    bool MatchGates();
    // While measuring, whether the run's pendulum mode is the experiment's: a pendulum timed
    // without it is timed over every second passage, and results that need every passage wait
    // for the stop. Says so under the table.
    void ShowModeNote();
    // A pendulum measured without pendulum mode after sound was lost: which passages begin
    // whole periods is known only once the run is analysed again at the stop.
    bool PeriodsWaitForStop() const;
    void FillTable();

    SonotimeSession& session;
    RunList& runs;
    ExperimentSetup setup;
    LeftOutPassages leftOut;
    ExperimentResults results;
    int loadedRun = -1;
    bool loading = false;
    // What the results were last computed from, so that a paint without a new passage costs
    // nothing.
    std::optional<std::size_t> computedPassages;
    // How often the results follow a run being measured, at most. A run of many thousand
    // passages takes longer to compute: the panel then waits a thousand times as long as its
    // last refresh took, so that it keeps to a thousandth of a core, though never longer than
    // the longest wait.
    static constexpr int LiveRefreshMilliseconds = 250;
    static constexpr double LiveWaitPerRefreshTime = 1000.0;
    static constexpr int LongestLiveWaitMilliseconds = 2000;
    QTimer* liveRefresh = nullptr;
    // How sure each crossing of the finished run shown is, read once from its kept sound (gate
    // A's, and gate B's with two gates); empty while measuring or without its sound.
    void ReadCrossings();
    void ComputeCrossings();
    bool crossingsRead = false;
    std::optional<CrossingUncertainty> crossingsA;
    std::optional<CrossingUncertainty> crossingsB;

    QComboBox* experiment = nullptr;
    QFormLayout* form = nullptr;
    QDoubleSpinBox* flagUncertainty = nullptr;
    QDoubleSpinBox* pendulumLength = nullptr;
    QDoubleSpinBox* pendulumLengthUncertainty = nullptr;
    QDoubleSpinBox* amplitude = nullptr;
    QDoubleSpinBox* amplitudeUncertainty = nullptr;
    QDoubleSpinBox* stripeSpacing = nullptr;
    QDoubleSpinBox* stripeSpacingUncertainty = nullptr;
    QSpinBox* spokes = nullptr;
    QDoubleSpinBox* pulleyRadius = nullptr;
    QDoubleSpinBox* pulleyRadiusUncertainty = nullptr;
    QDoubleSpinBox* gateDistanceUncertainty = nullptr;
    QLineEdit* leftOutText = nullptr;
    QTableWidget* table = nullptr;
    QLabel* modeNote = nullptr;
    QPushButton* budget = nullptr;
};

}  // namespace sonotime
