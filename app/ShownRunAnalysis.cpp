/*
 * Turns the sound of a run or recording into crossing tables in two steps. A worker thread reads
 * the file once and reduces it to values, for one gate or two; a queued call then brings the
 * outcome back to this object's thread, where Detect finds the passages in those values, fills the
 * engines and emits analysed. As long as the held values fit the new settings, SettingsChanged
 * repeats just the detection, without reading the file. The pending members belong to the
 * reduction under way, so its thread must be joined before they are taken or freed.
 */
#include "ShownRunAnalysis.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "RunEngine.h"
#include "SoundFileReader.h"
#include "UserPrompts.h"

namespace sonotime {
namespace {

QString FileName(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).fileName();
}

// How messages name the sound: a run's by its number, a recording by its file.
QString SoundName(const ShownSound& sound) {
    return sound.run > 0 ? QStringLiteral("run %1").arg(sound.run) : FileName(sound.file);
}

}  // namespace

ShownRunAnalysis::ShownRunAnalysis(MeasurementEngine& engine, const RunSettings& settings,
                                   const AcquisitionSettings& capture, QWidget* window,
                                   QObject* parent)
    : QObject(parent), engine(engine), settings(settings), capture(capture), window(window) {}

ShownRunAnalysis::~ShownRunAnalysis() {
    // Joined before the members go: the worker writes to them, and destroying a joinable
    // std::thread ends the program.
    StopWorker();
}

// Lays the sound's own settings over the window's. With two gates the channel follows from the
// gate, A left and B right, whatever the settings say; with one gate `gate` has no effect.
RunSettings ShownRunAnalysis::SettingsFor(const ShownSound& sound, GatePassages::Gate gate) const {
    RunSettings wanted = sound.OwnSettingsOver(settings);
    if (sound.twoGates) {
        wanted.channel = gate == GatePassages::A ? InputChannel::Left : InputChannel::Right;
    }
    return wanted;
}

// Gives nothing when the values held were reduced for other settings, since the threshold would
// then be chosen from the wrong values.
std::optional<AutoThresholdChoice> ShownRunAnalysis::AutoThresholdOfShownRun(
    GatePassages::Gate gate) const {
    if (!ShowsRun() || Busy() || !HoldsValuesFor(shown) ||
        (gate == GatePassages::B && !shown.twoGates)) {
        return std::nullopt;
    }
    const ReducedValues& values = (gate == GatePassages::A ? reanalysis : reanalysisB).Values();
    if (values.Count() == 0) {
        return std::nullopt;
    }
    return AutoThresholdOver([&](auto take) { values.ForEachValue(take); });
}

// Null unless the values held come from this very file and fit the run's settings. The pointer
// leads into reanalysis or reanalysisB, so it must not be kept past the next reduction, Adopt or
// Forget.
const ReducedValues* ShownRunAnalysis::ValuesOfShownRun(const std::string& soundFile,
                                                        const RunSettings& run,
                                                        GatePassages::Gate gate) const {
    if (!ShowsRun() || Busy() || shown.file != soundFile ||
        (gate == GatePassages::B && !shown.twoGates)) {
        return nullptr;
    }
    RunSettings wanted = run;
    if (run.twoGates) {
        wanted.channel = gate == GatePassages::A ? InputChannel::Left : InputChannel::Right;
    }
    const ReducedSound& from = gate == GatePassages::A ? reanalysis : reanalysisB;
    // Values kept as raw samples have a sign of their own, so a run with the other amplitude sign
    // cannot use them, even if they fit its settings otherwise.
    if (!from.HoldsValuesFor(wanted) ||
        (from.Values().RawSamples() && from.Values().RawSign() != run.AmplitudeSign())) {
        return nullptr;
    }
    return &from.Values();
}

const ReducedValues* ShownRunAnalysis::ValuesShown(GatePassages::Gate gate) const {
    return ValuesOfShownRun(shown.file, SettingsFor(shown), gate);
}

bool ShownRunAnalysis::HoldsValuesFor(const ShownSound& sound) const {
    return reanalysis.HoldsValuesFor(SettingsFor(sound)) &&
           (!sound.twoGates || reanalysisB.HoldsValuesFor(SettingsFor(sound, GatePassages::B)));
}

void ShownRunAnalysis::Show(const ShownSound& sound, std::optional<MeasuredTables> asMeasured) {
    // Tables handed over mean a measured run is being shown; without them a run number above 0
    // means a run analysed again, and 0 a recording opened.
    const RunAnalysis what = asMeasured      ? RunAnalysis::Shown
                             : sound.run > 0 ? RunAnalysis::Again
                                             : RunAnalysis::Opened;
    StartReduction(sound, what);
    // Set after StartReduction, which clears pendingTables through StopWorker. The reduction's end
    // cannot come in between, as it is queued to this thread.
    pendingTables = std::move(asMeasured);
}

// Makes the sound the shown one without reading it. The values held before are dropped, so they
// cannot be taken for this sound's.
void ShownRunAnalysis::Adopt(const ShownSound& sound) {
    StopWorker();
    shown = sound;
    reanalysis.Forget();
    reanalysisB.Forget();
}

void ShownRunAnalysis::Forget() {
    StopWorker();
    shown = {};
    reanalysis.Forget();
    reanalysisB.Forget();
}

// Does nothing during a capture. A change that leaves the reduced values usable needs just a new
// detection, done at once; another one needs the file read again by the worker.
void ShownRunAnalysis::SettingsChanged() {
    if (!ShowsRun() || capture.running.load() || Busy()) {
        return;
    }
    if (HoldsValuesFor(shown)) {
        Detect(shown);
        Q_EMIT runAnalysed(shown.run, RunAnalysis::Again);
    } else {
        StartReduction(shown, RunAnalysis::Again);
    }
}

// Runs each gate's values through its engine and copies the tables found into analysedTables and
// analysedTablesB. Tables as measured, if given, then replace what the engines hold, while the
// copies stay as detected.
void ShownRunAnalysis::Detect(const ShownSound& sound, const MeasuredTables* asMeasured) {
    const bool twoGates = sound.twoGates && gateB != nullptr && gatePassages != nullptr;
    const auto detect = [&](ReducedSound& from, MeasurementEngine& gate, GatePassages::Gate which,
                            CrossingTables& tables) {
        {
            // Every passage, for the run: a long run has more than the engine's tables hold.
            const auto lock = gate.Lock();
            gate.KeepEveryPassage(true);
        }
        from.Detect(SettingsFor(sound, which), gate,
                    which == GatePassages::A ? RunSettings::Gate::A : RunSettings::Gate::B);
        // The engine keeps them all: the window's table scrolls through every passage.
        tables = CrossingTables::ReadFrom(gate);
    };
    detect(reanalysis, engine, GatePassages::A, analysedTables);
    analysedTablesB = {};
    if (twoGates) {
        detect(reanalysisB, *gateB, GatePassages::B, analysedTablesB);
    }
    if (gateB != nullptr && gatePassages != nullptr) {
        // Gate A's lock first, as everywhere: it also guards the passages.
        const auto lock = engine.Lock();
        const auto lockB = gateB->Lock();
        if (asMeasured != nullptr) {
            PutTables(asMeasured->gateA, engine);
        }
        if (twoGates) {
            if (asMeasured != nullptr) {
                PutTables(asMeasured->gateB, *gateB);
                // The tables as measured, which the engines hold; a gate that dropped some
                // ends the log, so that no entry is paired with the wrong partner.
                gatePassages->Start();
                gatePassages->Take(engine, *gateB);
            } else {
                // Every passage the analysis found, from the run's start.
                gatePassages->Fill(analysedTables.entryTimes, analysedTables.exitTimes,
                                   analysedTablesB.entryTimes, analysedTablesB.exitTimes);
            }
        } else {
            // A sound with one gate: a second gate's data is not its own.
            gateB->Reset();
            gatePassages->EndUse();
        }
    } else if (asMeasured != nullptr) {
        const auto lock = engine.Lock();
        PutTables(asMeasured->gateA, engine);
    }
    // The locks ended with their blocks, so a slot can lock the engines itself.
    Q_EMIT analysed();
}

// Copies the sound and its settings into the pending members before the thread starts, so the
// worker does not read what the window may change meanwhile.
void ShownRunAnalysis::StartReduction(const ShownSound& sound, RunAnalysis what) {
    StopWorker();
    pendingSound = sound;
    pendingAnalysis = what;
    pending = std::make_unique<ReducedSound>();
    pending->KeepValuesIn(valueFolder);
    pendingSettings = SettingsFor(sound);
    if (sound.twoGates) {
        pendingB = std::make_unique<ReducedSound>();
        pendingB->KeepValuesIn(valueFolder);
        pendingSettingsB = SettingsFor(sound, GatePassages::B);
    }
    cancelRequested = false;
    framesDone = 0;
    outcome = ReducedSound::Outcome::Done;
    readError.clear();

    progress = new QProgressDialog(
        what == RunAnalysis::Again ? QStringLiteral("Analysing %1 again...").arg(SoundName(sound))
        : what == RunAnalysis::Shown
            ? QStringLiteral("Reading the sound of run %1...").arg(sound.run)
            : QStringLiteral("Analysing %1...").arg(SoundName(sound)),
        QStringLiteral("Cancel"), 0, 1000, window);
    progress->setObjectName(QStringLiteral("analysisProgress"));
    progress->setWindowTitle(QStringLiteral("Sonotime"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(ProgressDelayMilliseconds);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [this] { cancelRequested = true; });
    progressTimer = new QTimer(this);
    // Both gates' channels are reduced from one read of the sound.
    const std::int64_t allFrames = sound.frames;
    connect(progressTimer, &QTimer::timeout, this, [this, frames = allFrames] {
        // The bar counts thousandths: 441000 of 882000 frames give 500. The cap holds it at 1000
        // if more frames come than announced, and a length of 0 skips the division.
        if (progress != nullptr && frames > 0) {
            progress->setValue(
                static_cast<int>(std::min<std::int64_t>(1000, framesDone.load() * 1000 / frames)));
        }
    });
    progressTimer->start(100);

    // StopWorker raises generation too, so an end call queued by an earlier worker finds a
    // different number and is dropped.
    const int started = ++generation;
    worker = std::thread([this, started] {
        SoundFileReader reader;
        if (!reader.Open(pendingSound.file)) {
            readError = reader.Error();
            outcome = ReducedSound::Outcome::ReadFailed;
        } else {
            const ReducedSound::Progress toldDone = [this](std::int64_t frames) {
                framesDone = frames;
                return !cancelRequested.load();
            };
            outcome = pendingB != nullptr
                          ? pending->Reduce(pendingSettings, *pendingB, pendingSettingsB,
                                            ReducedSound::FramesOf(reader), toldDone,
                                            reader.Frames(), pendingSound.gaps)
                          : pending->Reduce(pendingSettings, ReducedSound::FramesOf(reader),
                                            toldDone, reader.Frames(), pendingSound.gaps);
            // The reader's own error comes first; if it has none, the note on storing the values
            // is told instead, gate B's before gate A's.
            if (outcome == ReducedSound::Outcome::ReadFailed) {
                readError = !reader.Error().empty() ? reader.Error()
                            : pendingB != nullptr && !pendingB->StoreNote().empty()
                                ? pendingB->StoreNote()
                                : pending->StoreNote();
            }
        }
        // Queued, so that FinishReduction runs on this object's thread: it deletes the dialog and
        // the timer, which the worker must not touch.
        QMetaObject::invokeMethod(
            this,
            [this, started] {
                if (started == generation) {
                    FinishReduction();
                }
            },
            Qt::QueuedConnection);
    });
}

void ShownRunAnalysis::FinishReduction() {
    if (!worker.joinable()) {
        return;
    }
    // The worker's last act was to queue this call, so the join is short; after it outcome,
    // readError and the pending values can be read without a lock.
    worker.join();
    delete progressTimer;
    progressTimer = nullptr;
    delete progress.data();

    const RunAnalysis what = pendingAnalysis;
    const std::optional<MeasuredTables> asMeasured = std::move(pendingTables);
    pendingTables.reset();
    const QString name = SoundName(pendingSound);
    switch (outcome) {
        case ReducedSound::Outcome::Done:
            // The values move in before Detect, which reads them from reanalysis and reanalysisB,
            // and shown is set before the signals, whose slots may ask about it.
            reanalysis = std::move(*pending);
            if (pendingB != nullptr) {
                reanalysisB = std::move(*pendingB);
            }
            shown = pendingSound;
            Detect(shown, asMeasured ? &*asMeasured : nullptr);
            if (what == RunAnalysis::Opened) {
                // A sample rate of 0 counts as 1, to avoid dividing by zero. 6000000 frames at
                // 48000 Hz make 125 s, told as 2 min 5 s.
                const std::int64_t seconds = shown.frames / std::max(shown.sampleRate, 1);
                Q_EMIT statusNote(QStringLiteral("%1: %2 min %3 s at %4 Hz")
                                      .arg(name)
                                      .arg(seconds / 60)
                                      .arg(seconds % 60)
                                      .arg(shown.sampleRate));
            }
            if (const std::string& note = !reanalysis.StoreNote().empty() || !shown.twoGates
                                              ? reanalysis.StoreNote()
                                              : reanalysisB.StoreNote();
                !note.empty()) {
                // The tables stand; only the memory the values take is not what it should be.
                Q_EMIT statusNote(QStringLiteral("The reduced values of %1 are kept in memory: %2.")
                                      .arg(name, QString::fromStdString(note)));
            }
            Q_EMIT runAnalysed(shown.run, what);
            break;
        case ReducedSound::Outcome::Cancelled:
            if (what == RunAnalysis::Again) {
                // The tables shown belong to the settings before the change: none is better
                // than times the user takes for the new settings'.
                reanalysis.Forget();
                reanalysisB.Forget();
                {
                    const auto lock = engine.Lock();
                    engine.Reset();
                    if (gateB != nullptr && gatePassages != nullptr) {
                        const auto lockB = gateB->Lock();
                        gateB->Reset();
                        gatePassages->Clear();
                    }
                }
                Q_EMIT analysed();
                Q_EMIT statusNote(QStringLiteral(
                    "The analysis was cancelled: no tables are shown until a setting changes."));
            } else if (what == RunAnalysis::Shown) {
                Q_EMIT statusNote(
                    QStringLiteral("Reading the sound of run %1 was cancelled: its tables are "
                                   "shown without the chart.")
                        .arg(pendingSound.run));
            } else {
                Q_EMIT statusNote(QStringLiteral("Opening %1 was cancelled.").arg(name));
            }
            break;
        case ReducedSound::Outcome::ReadFailed:
            // The last arg takes both texts in one pass, so a percent sign in a file name is not
            // mistaken for a place to fill.
            UserPrompts::Current().showMessage(
                window,
                QStringLiteral("%1 cannot be read: %2.")
                    .arg(pendingSound.run > 0 ? QStringLiteral("The sound of run %1 (%2)")
                                                    .arg(pendingSound.run)
                                                    .arg(QString::fromStdString(pendingSound.file))
                                              : name,
                         QString::fromStdString(readError)));
            break;
    }
    pending.reset();
    pendingB.reset();
}

// Cancels and waits: the join lasts until Reduce next reports its progress and is told to stop, or
// ends by itself. The pending values are freed only after it, as the worker writes into them.
void ShownRunAnalysis::StopWorker() {
    ++generation;  // a reduction's end already on its way is no longer awaited
    if (worker.joinable()) {
        cancelRequested = true;
        worker.join();
    }
    delete progressTimer;
    progressTimer = nullptr;
    delete progress.data();
    pending.reset();
    pendingB.reset();
    pendingTables.reset();
}

}  // namespace sonotime
