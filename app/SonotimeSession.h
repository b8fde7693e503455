#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "AcquisitionSettings.h"
#include "AudioDevice.h"
#include "ExportLayout.h"
#include "GatePassages.h"
#include "LiveMeasurement.h"
#include "MeasurementEngine.h"
#include "RunList.h"
#include "RunSettings.h"
#include "ShownRunAnalysis.h"

class QWidget;

namespace sonotime {

class CrossThreadSignal;
class KeptRecording;
struct GatePairing;

// The measurement session: what is measured and what is shown, apart from any widget. It owns
// gate B's engine and the passages of both gates beside gate A's engine, the device and the
// live run, the keeping of each run's sound, the run shown from the list and its analysis
// again, and it says what changed through its signals. The window's commands call it; views
// listen and paint what it holds.
//
// Gate A's lock is always taken first, and it also guards the passages: LockGates() takes both.
class SonotimeSession : public QObject {
    Q_OBJECT

  public:
    // Gives the settings and both detectors their defaults. `source` is where measurements
    // take their sound from ("default", "demo" or a recording's path). Messages and the
    // analysis's progress are shown over `window`, which may be null.
    SonotimeSession(MeasurementEngine& engine, AcquisitionSettings& settings, std::string source,
                    QWidget* window = nullptr);
    ~SonotimeSession() override;

    // Gate A's engine (the one gate's), gate B's and the passages of both gates.
    const MeasurementEngine& GateA() const { return engine; }
    const MeasurementEngine& GateB() const { return gateBEngine; }
    const GatePassages& Passages() const { return gatePassages; }
    // The current settings: what the next run starts with, and what the shown run is analysed
    // with.
    const RunSettings& Settings() const { return current; }
    // The capture path's settings, which follow the current ones.
    const AcquisitionSettings& Capture() const { return settings; }
    const std::string& Source() const { return source; }
    bool Running() const { return settings.running.load(); }
    // Whether the run being measured has lost sound on the way in: its clock moved on over
    // each gap, and a passage in one went unseen.
    bool RunLostSound() const;
    // Gate A's engine holds at least one value.
    bool HasData() const;
    // What keeps the shown run's tables true to the settings.
    ShownRunAnalysis& Analysis() { return *reanalyser; }
    const ShownRunAnalysis& Analysis() const { return *reanalyser; }
    // Reads the shown finished run's sound into its kept values when they are not held yet (a
    // run just measured keeps only its newest values in the engine), so that the chart can show
    // any span of it; its tables stay as measured. Nothing while measuring.
    void HoldShownRunValues();

    // Sets the engines' triggered mode and starts a run on a fresh device of the source. A
    // source that cannot be opened or started is reported in a message box; nothing runs then.
    bool StartMeasurement(bool triggered);
    void StopMeasurement();
    // While measuring the run ends and the next begins with the same settings; otherwise no
    // run is shown any more.
    void ClearData();
    // Takes `changed` whole as the current settings: the capture path and both detectors
    // follow at once, and a change analyses the shown run again. While a run is measured the
    // detectors take the new band with their next value and the flag length with the next
    // passage's exit, and the pairs take the new gate distance; the capture settings wait for
    // the next start.
    void SetSettings(const RunSettings& changed);
    void InvertAmplitude();
    void TogglePendulumMode();
    void SetProcessingMode(ProcessingMode mode);
    // Each gate's threshold and hysteresis from its own values, said in the status note.
    void AutoThreshold();
    // The shown tables on the clipboard, as `layout` lays them out (with two gates the pairs
    // when the crossing table is shown).
    void CopyToClipboard(ExportLayout layout) const;

    // Where runs are kept: every start adds one to `list`, keeping its sound in the list's cache
    // folder, and its stop finishes it. Without a list runs are not kept. The shown run's
    // reduced values are kept in that folder too.
    void SetRuns(RunList* list);
    // Shows finished run `number` with its settings. False while measuring or when there is
    // no such run.
    bool ShowRun(int number);
    // Shows no run: the displays are empty.
    void ShowNoRun();
    // The run shown (the running one while measuring), or 0.
    int ShownRun() const { return shownRun; }
    // Deletes finished run `number`; when it was shown, the last run left is shown instead.
    bool DeleteRun(int number);
    // Takes finished run `number` out of the list as DeleteRun does, but leaves its sound file
    // where it is, for the run to come back (undo). Nothing when there is no such run.
    std::optional<KeptRun> TakeRun(int number);
    // Puts a run taken out back into the list and shows it.
    void RestoreRun(KeptRun run);
    // After the runs were replaced (a document opened or a new one begun): shows the last run.
    void ShowLastRun();
    // Checks `path` as a recording and analyses it with the current settings; once done it
    // is shown and added to the runs as a new run. Why it cannot be opened, or empty.
    QString OpenRecording(const QString& path);
    // Why a run's sound with gaps is not saved as a recording, or empty for one without. A
    // WAV or FLAC file cannot say where sound was lost: analysed, it would close each gap and
    // give every later time early, and held samples or silence in its place would make
    // crossings of their own.
    static QString GappedSoundRefusal(const Run& run);

    // The passage chosen in the crossing table (the gates table with two gates), counted from 1:
    // passage 1 is the table's first row, numbered 0 in the N column of a copied table and of
    // --exclude. 0 chooses none; a number below 0 is taken as 0. Another run shown, a run
    // started or the runs replaced leave the choice. The chart shows
    // a chosen passage's signal.
    void ChoosePassage(int passage);
    int ChosenPassage() const { return chosenPassage; }

  Q_SIGNALS:
    // A measurement started, stopped, ended by itself or failed to start.
    void runStateChanged();
    // Run `number` began (0 when runs are not kept), or ended.
    void runStarted(int number);
    void runEnded(int number);
    // Run `number` (0: a recording not yet a run) was analysed again from its sound.
    void runReanalysed(int number);
    // New values arrived from the capture thread: the chart, and at a crossing the rest.
    void valuesArrived();
    // What is shown changed as a whole (another run, new tables, new settings).
    void shownDataChanged();
    // A note for the status bar: why a run ended, or a problem that did not stop it; empty
    // clears it.
    void statusNote(const QString& text);
    // What the current run lost of the sound, for the status bar; empty when nothing was lost.
    // It stays until the next start, apart from the note that the input has gone flat, which
    // goes when a signal comes back.
    void lossChanged(const QString& text);
    // A run was added, finished or deleted, or another run is shown.
    void runsChanged();
    // Another passage was chosen in the crossing table (0: none).
    void passageChosen(int passage);

  private:
    // The automatic threshold of `gate` (gate `which`), taken into its detector: from the shown
    // run's whole sound when one is shown, otherwise from the engine's history.
    std::optional<AutoThresholdChoice> AutoThresholdOf(MeasurementEngine& gate,
                                                       GatePassages::Gate which);
    // Both gates' locks, gate A's first.
    std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>> LockGates() const;
    // The engines chose their bands from their values: the current settings take them.
    void TakeChosenBands();
    void OnCaptureRepaint();
    void OnRunEnded();
    // Takes what the run list's checks of sound found into its runs: a damaged run is said in
    // the status bar, the shown run shown again (with its signal, or said damaged).
    void SettleCheckedSounds();
    // Says in the status bar (and for a failure in a box) why a run ended by itself.
    void SayWhyTheRunEnded(LiveMeasurement::EndReason reason, const std::string& failure,
                           const std::string& deviceName);
    // Puts what the analysis of a run's sound gave into the run list: an opened recording
    // becomes a run, a run analysed again after a change of settings takes the new tables.
    void OnRunAnalysed(int number, RunAnalysis what);
    // Says when the run's loss changed.
    void PublishLoss();
    // Says once when a triggered run's capture is full: the detector stops there.
    void NoteFullCapture();
    // The pairs to copy with two gates, else nothing.
    std::optional<GatePairing> PairsOf(ExportLayout layout) const;
    // Opens the file that keeps run `number`'s sound and hands the capture to it; says in
    // the start note when it cannot.
    void BeginKeeping(int number);
    // The file that keeps run `number`'s sound, at `path`; null (and why in `note`) when it
    // cannot be made.
    std::unique_ptr<KeptRecording> MakeKeeping(int number, QString& path, QString& note) const;
    // Adds run `number`, being measured now with the settings as they are, to the runs.
    void AddRunningRun(int number);
    // "Clear data" while measuring: the running run ends here and the next begins with the
    // next buffer of the same capture, its clock from 0, its sound in a file of its own.
    void BeginNextRun();
    // Ends the running run: its sound, length, tables and engine as they are now, or, when the
    // next run already began on the same capture, as `atEnd` (engines) and `lengthFrames`
    // give them.
    void FinishRun(const KeptRun* atEnd = nullptr, std::int64_t lengthFrames = -1);
    // Puts copies of the engines as they are now into `run`: gate A's, and with two gates gate
    // B's and the passages of both.
    void CopyGatesInto(KeptRun& run, bool twoGates);
    // Says once when the run's sound is no longer kept (a full disk).
    void NoteKeepingEnded();
    // Puts the start note and the notes of the run so far in the status bar.
    void PublishNotes();
    // Writes the running run's journal beside its sound: at once with `now`, otherwise when
    // its tables changed a second or more after the last one was written, or every
    // JournalSeconds, so that a crash loses at most that much of the run.
    void JournalRunningRun(bool now);

    MeasurementEngine& engine;
    AcquisitionSettings& settings;
    // Declared before `reanalyser`, which reads it.
    RunSettings current = RunSettings::Defaults();
    const std::string source;
    QWidget* window;
    // Declared before `live`, which fills them.
    MeasurementEngine gateBEngine{1000};
    GatePassages gatePassages;
    CrossThreadSignal* repaintRequest = nullptr;
    CrossThreadSignal* runEndRequest = nullptr;
    // How the run list's checks of sound reach the session from their thread: the signal is
    // null once the session goes, so that a check ending later rings no one.
    struct SoundsCheckedBell {
        std::mutex mutex;
        CrossThreadSignal* signal = nullptr;
    };
    std::shared_ptr<SoundsCheckedBell> soundsCheckedBell = std::make_shared<SoundsCheckedBell>();
    // Declared before `live`, which stops using it when destroyed.
    std::unique_ptr<AudioDevice> device;
    LiveMeasurement live;
    QString lossText;  // the loss last told
    // The run's check of the sound card's rate has been made, and what it found far off.
    bool farOffChecked = true;
    QString farOffText;
    QString startNote;  // the run's note from its start (a carrier problem), or empty
    bool captureFullTold = false;
    ShownRunAnalysis* reanalyser = nullptr;
    QString fullCaptureNote;  // the triggered capture is full, or empty
    QString keepingNote;      // the run's sound is no longer kept, or empty
    RunList* runs = nullptr;
    std::unique_ptr<KeptRecording> keeping;  // the running run's sound, while it is kept
    QString keepingPath;
    std::chrono::steady_clock::time_point journaledAt;
    std::size_t journaledCells = 0;  // the entries and exits of both gates then
    int runningNumber = 0;
    int shownRun = 0;
    int chosenPassage = 0;
    int chosenIn = 0;        // the run shown when the passage was chosen
    int valuesAskedFor = 0;  // the run whose kept values the chart last asked for
};

}  // namespace sonotime
