#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "AcquisitionSettings.h"
#include "AudioDevice.h"
#include "DisplayPainter.h"
#include "GatePassages.h"
#include "LiveMeasurement.h"
#include "MeasurementEngine.h"
#include "RunList.h"
#include "RunReanalyser.h"
#include "ViewState.h"

class QPrinter;

namespace sonotime {

class CrossThreadSignal;
class KeptRecording;

// The view: what is shown (ViewState), the drawing of it, and the measurement commands. It runs
// measurements from the chosen source through LiveMeasurement and turns the capture thread's
// repaint requests into updates on the user-interface thread.
class SonotimeView : public QWidget {
    Q_OBJECT

  public:
    // Gives the settings, the view state and the engine's detector their defaults. `source` is
    // where measurements take their sound from ("default", "demo" or a recording's path).
    SonotimeView(MeasurementEngine& engine, AcquisitionSettings& settings, std::string source,
                 QWidget* parent = nullptr);
    ~SonotimeView() override;

    const ViewState& State() const { return viewState; }
    // Gate B's engine and the passages of both gates, for runs with two gates.
    const MeasurementEngine& GateB() const { return gateBEngine; }
    const GatePassages& Passages() const { return gatePassages; }
    const std::string& Source() const { return source; }
    bool HasData() const;
    // What keeps the shown run's tables true to the settings; where a run from a sound
    // (a recording opened, a kept run chosen) is handed over to be shown.
    RunReanalyser& Reanalyser() { return *reanalyser; }

    // The commands.
    void OnStart() { StartMeasurement(false); }
    void OnTriggeredStart() { StartMeasurement(true); }
    void OnStop() { StopMeasurement(); }
    void OnOptions();
    void OnInvertAmplitude();
    void OnPendulumMode();
    void SetProcessingMode(ProcessingMode mode);
    void CopyToClipboard();
    void OnClearData();
    void OnAutoThreshold();
    void SetDisplayMode(DisplayMode mode);
    void OnTimeInstants();
    void OnTimeDifferences();
    void OnObjectSpeed();

    // Sets the engine's triggered mode and starts a run on a fresh device of the source. A source
    // that cannot be opened or started is reported in a message box; the view stays idle.
    bool StartMeasurement(bool triggered);
    void StopMeasurement();

    // Where runs are kept: every start adds one to `list`, keeping its sound in the list's cache
    // folder, and its stop finishes it. Without a list runs are not kept.
    void SetRuns(RunList* list) { runs = list; }
    // Shows finished run `number` in every display, with its settings. False while measuring
    // or when there is no such run.
    bool ShowRun(int number);
    // Shows no run: the displays are empty.
    void ShowNoRun();
    // The run the displays show (the running one while measuring), or 0.
    int ShownRun() const { return shownRun; }
    // Deletes finished run `number`; when it was shown, the last run left is shown instead.
    bool DeleteRun(int number);
    // After the runs were replaced (a document opened or a new one begun): shows the last run.
    void ShowLastRun();

    // Redraws the whole view with the background erased first.
    void RepaintErasing();
    // One printed page of the display on `printer`.
    void Print(QPrinter& printer);

  Q_SIGNALS:
    // A measurement started, stopped or ended by itself: the commands' rules change.
    void runStateChanged();
    // New values may have arrived (the capture thread asked for a repaint).
    void dataArrived();
    // A note for the status bar: why a run ended, or a problem that did not stop it; empty clears.
    void statusNote(const QString& text);
    // The first paint of the view; the window is on the screen.
    void firstPainted();
    // What the current run lost of the sound, for the status bar; empty when nothing was lost.
    // It stays until the next start, apart from the note that the input has gone flat, which
    // goes when a signal comes back.
    void lossChanged(const QString& text);
    // A run was added, finished or deleted, or another run is shown.
    void runsChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnCaptureRepaint();
    void OnRunEnded();
    // Puts what the analysis of a run's sound gave into the run list: an opened recording
    // becomes a run, a run analysed again after a change of settings takes the new tables.
    void OnRunAnalysed(int number, RunAnalysis what);
    // Tells the window when the run's loss changed.
    void PublishLoss();
    // Tells the window once when a triggered run's capture is full: the detector stops there.
    void NoteFullCapture();
    // The pairs the level-crossing display shows when it shows two gates, else nothing.
    std::optional<GatePairing> ShownPairs() const;
    // Opens the file that keeps run `number`'s sound and hands the capture to it; says in
    // the start note when it cannot.
    void BeginKeeping(int number);
    // Ends the running run: its sound, length, tables and engine as they are now.
    void FinishRun();
    // Puts copies of the engines as they are now into `run`: gate A's, and with two gates gate
    // B's and the passages of both.
    void CopyGatesInto(KeptRun& run, bool twoGates);
    // Tells the window once when the run's sound is no longer kept (a full disk).
    void NoteKeepingEnded();
    // Puts the start note and the notes of the run so far in the status bar.
    void PublishNotes();

    MeasurementEngine& engine;
    AcquisitionSettings& settings;
    const std::string source;
    ViewState viewState;
    // Declared before `painter` and `live`, which read and fill them.
    MeasurementEngine gateBEngine{1000};
    GatePassages gatePassages;
    DisplayPainter painter;
    CrossThreadSignal* repaintRequest = nullptr;
    CrossThreadSignal* runEndRequest = nullptr;
    // Declared before `live`, which stops using it when destroyed.
    std::unique_ptr<AudioDevice> device;
    LiveMeasurement live;
    bool eraseBeforePaint = true;
    bool paintedOnce = false;
    QString lossText;   // the loss last told to the window
    QString startNote;  // the run's note from its start (a carrier problem), or empty
    bool captureFullTold = false;
    RunReanalyser* reanalyser = nullptr;
    QString fullCaptureNote;  // the triggered capture is full, or empty
    QString keepingNote;      // the run's sound is no longer kept, or empty
    RunList* runs = nullptr;
    std::unique_ptr<KeptRecording> keeping;  // the running run's sound, while it is kept
    QString keepingPath;
    int runningNumber = 0;
    int shownRun = 0;
};

}  // namespace sonotime
