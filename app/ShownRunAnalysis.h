#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AcquisitionSettings.h"
#include "CrossingTables.h"
#include "GatePassages.h"
#include "MeasurementEngine.h"
#include "ReducedSound.h"
#include "RunSettings.h"
#include "SoundGap.h"

class QTimer;
class QWidget;

namespace sonotime {

// The sound of the run the window shows: a sound file at its own rate, of which the
// window's chosen channel is used (a mono file's one channel either way).
struct ShownSound {
    std::string file;
    std::int32_t sampleRate = 0;
    // The sound card's clock correction the sound was captured with (a recording has none):
    // its times are counted at the true rate.
    double clockPpm = 0.0;
    double clockPpmUncertainty = CaptureSettings::DefaultClockPpmUncertainty;
    std::int64_t frames = 0;
    bool triggered = false;  // the run's detector stopped once its captured window was full
    // Sound a live run lost on the way in, left out of `file`: put back where the run met it,
    // so that its times come out as the live run's (a run's RunSound::gaps).
    std::vector<SoundGap> gaps;
    int run = 0;            // the run of the window's list it is the sound of; 0: none yet
    bool twoGates = false;  // gate A on the left channel, gate B on the right
    // An opened recording's file name (Run::RecordingNameOf), which its run keeps; `file` is
    // then the run's own copy.
    std::string recordingName;

    // `window`'s settings with what is the sound's own: its rate and clock correction, its
    // number of gates and its trigger.
    RunSettings OwnSettingsOver(RunSettings window) const {
        window.sampleRate = sampleRate;
        window.clockPpm = clockPpm;
        window.clockPpmUncertainty = clockPpmUncertainty;
        window.twoGates = twoGates;
        window.triggered = triggered;
        return window;
    }
};

// A run's tables as measured, which a run read from a document shows.
struct MeasuredTables {
    CrossingTables gateA;
    CrossingTables gateB;  // with two gates
};

// What an analysis that has ended did to the run it analysed.
enum class RunAnalysis {
    Opened,  // a recording was analysed: it is to become a run of the list
    Shown,   // a run's sound gave the chart; the crossing tables are the run's as measured
    Again,   // a setting changed: the run's tables are new
};

// Keeps the shown run's tables true to the window's settings: when a setting that decides
// them changes while nothing is measured, the run is analysed again from its sound, through
// ReducedSound, so that the engine holds what `sonotime-cli analyze` gives for that sound.
//
// A change that keeps the reduced values (threshold, hysteresis, flag length, pendulum, in
// raw mode the sign) is detected again at once. Reading and reducing the sound (a new run, or
// a change of mode, decimation or averages) runs on a thread of its own behind a progress
// dialog with a Cancel button; the window goes on painting meanwhile, and the engine keeps the
// tables it had until the new ones are complete.
class ShownRunAnalysis : public QObject {
    Q_OBJECT

  public:
    // `settings` are the window's current settings; nothing is analysed while `capture` says
    // a run is measured. Its progress and its messages are shown over `window`, which may be
    // null.
    ShownRunAnalysis(MeasurementEngine& engine, const RunSettings& settings,
                     const AcquisitionSettings& capture, QWidget* window,
                     QObject* parent = nullptr);
    ~ShownRunAnalysis() override;
    // Gate B's engine and the log of both gates' passages, which a sound with two gates fills
    // (gate B's detector settings are the engine's). Set once, before any sound is shown.
    void SetSecondGate(MeasurementEngine* engineB, GatePassages* passages) {
        gateB = engineB;
        gatePassages = passages;
    }

    // The reduced values of later analyses are kept in a file in `folder` (the runs' cache
    // folder), so that a long run's values do not stay in memory; empty: in memory.
    void KeepValuesIn(const QString& folder) { valueFolder = folder.toStdString(); }

    // Analyses `sound` with the window's settings and, once done, shows it as the run. A
    // cancelled or failed analysis leaves the run shown before. With `asMeasured`, the sound
    // gives the chart and these tables fill the crossing tables (a run read from a document
    // is shown as it was measured); a cancel then leaves the tables without the chart.
    void Show(const ShownSound& sound, std::optional<MeasuredTables> asMeasured = std::nullopt);
    // The engine already holds the tables of the run with `sound` (it was just measured with
    // the window's settings): later changes analyse it again from its sound.
    void Adopt(const ShownSound& sound);
    // No run from a sound is shown any more (a measurement starts, the data is cleared).
    void Forget();
    // The recording shown became run `number` of the window's list.
    void SetShownRun(int number) { shown.run = number; }
    bool ShowsRun() const { return !shown.file.empty(); }
    const ShownSound& Shown() const { return shown; }
    // Every passage the latest analysis found; the engine holds only the newest of a long run.
    const CrossingTables& AnalysedTables() const { return analysedTables; }
    // Gate B's, with two gates.
    const CrossingTables& AnalysedTablesB() const { return analysedTablesB; }
    bool Busy() const { return worker.joinable(); }
    // ValuesOfShownRun for the window's settings, which the shown run's tables follow.
    const ReducedValues* ValuesShown(GatePassages::Gate gate) const;

    // A setting that decides the tables changed: the shown run is analysed again.
    void SettingsChanged();
    // The automatic threshold over every value of the shown run's sound (gate `gate`'s), by the
    // rule the engine and `sonotime-cli analyze --auto-threshold` follow; nothing while the
    // values for the window's settings are not held (an analysis still running).
    std::optional<AutoThresholdChoice> AutoThresholdOfShownRun(GatePassages::Gate gate) const;

    // The shown run's reduced values of gate `gate` where they are those the run's own settings
    // `run` reduce its sound `soundFile` to, read with its amplitude sign; null otherwise (an
    // analysis still running, another sound, values for other settings), when only reading the
    // sound again gives them.
    const ReducedValues* ValuesOfShownRun(const std::string& soundFile, const RunSettings& run,
                                          GatePassages::Gate gate) const;

    // Progress is shown for an analysis that takes longer than this.
    static constexpr int ProgressDelayMilliseconds = 300;

  Q_SIGNALS:
    // The engine holds the shown run's new tables.
    void analysed();
    // After analysed(): what the analysis of run `run` (0: a recording opened) did.
    void runAnalysed(int run, sonotime::RunAnalysis what);
    // A note for the status bar.
    void statusNote(const QString& text);

  private:
    // The window's settings for gate `gate` of `sound`, with the sound's rate, number of gates
    // and trigger, and the gate's channel.
    RunSettings SettingsFor(const ShownSound& sound,
                            GatePassages::Gate gate = GatePassages::A) const;
    bool HoldsValuesFor(const ShownSound& sound) const;
    // Detects over the kept values of every gate of `sound`; `asMeasured` then takes the
    // crossing tables' place. With two gates the passages are logged from both engines.
    void Detect(const ShownSound& sound, const MeasuredTables* asMeasured = nullptr);
    void StartReduction(const ShownSound& sound, RunAnalysis what);
    void FinishReduction();
    void StopWorker();

    MeasurementEngine& engine;
    const RunSettings& settings;
    const AcquisitionSettings& capture;
    QWidget* window;
    MeasurementEngine* gateB = nullptr;
    GatePassages* gatePassages = nullptr;

    std::string valueFolder;
    ShownSound shown;
    ReducedSound reanalysis;   // the shown run's values (gate A's with two gates)
    ReducedSound reanalysisB;  // gate B's, with two gates
    CrossingTables analysedTables;
    CrossingTables analysedTablesB;

    // The reduction in progress: its sound, its own values, its thread.
    ShownSound pendingSound;
    RunAnalysis pendingAnalysis = RunAnalysis::Again;
    std::optional<MeasuredTables> pendingTables;
    std::unique_ptr<ReducedSound> pending;
    std::unique_ptr<ReducedSound> pendingB;
    std::thread worker;
    int generation = 0;  // of the reduction whose end is awaited
    RunSettings pendingSettings;
    RunSettings pendingSettingsB;
    std::atomic<bool> cancelRequested{false};
    std::atomic<std::int64_t> framesDone{0};
    ReducedSound::Outcome outcome = ReducedSound::Outcome::Done;
    std::string readError;
    QPointer<QProgressDialog> progress;
    QTimer* progressTimer = nullptr;
};

}  // namespace sonotime
