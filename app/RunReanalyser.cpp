/*
 * Analyses the sound of a run or a recording again from its file and puts the resulting tables
 * into the engine. StartReduction has a worker thread read the file and reduce it to values under
 * a progress dialog; the worker's queued call then brings FinishReduction to this object's thread,
 * which joins the worker and lets Detect find the passages in those values. A changed setting goes
 * straight to Detect when the values kept still fit it. StopWorker ends what is under way and has
 * to come before the pending members are replaced, since the worker uses them without a lock.
 */
#include "RunReanalyser.h"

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

RunReanalyser::RunReanalyser(MeasurementEngine& engine, AcquisitionSettings& settings,
                             QWidget* window)
    : QObject(window), engine(engine), settings(settings), window(window) {}

RunReanalyser::~RunReanalyser() {
    // The worker uses this object's members, and a std::thread destroyed while joinable ends the
    // program, so it is joined first.
    StopWorker();
}

// The sample rate is the sound's own; the rest comes from the present settings, copied field by
// field. A further setting that the analysis depends on has to be copied here too, or neither the
// reduction nor Detect sees it.
void RunReanalyser::SettingsFor(const ShownSound& sound, AcquisitionSettings& into) const {
    into.sampleRate = sound.sampleRate;
    into.decimation = settings.decimation;
    into.averages = settings.averages;
    into.processingMode = settings.processingMode;
    into.channel = settings.channel;
    into.amplitudeSign = settings.amplitudeSign.load();
}

void RunReanalyser::Show(const ShownSound& sound, std::optional<CrossingTables> asMeasured) {
    // Tables as measured decide first, whatever the run's number. Without them, run 3 gives Again
    // and a recording, whose run is 0, gives Opened.
    const RunAnalysis what = asMeasured      ? RunAnalysis::Shown
                             : sound.run > 0 ? RunAnalysis::Again
                                             : RunAnalysis::Opened;
    StartReduction(sound, what);
    // Set after StartReduction, whose StopWorker clears pendingTables. FinishReduction cannot come
    // in between, as it is queued to this same thread.
    pendingTables = std::move(asMeasured);
}

void RunReanalyser::Adopt(const ShownSound& sound) {
    StopWorker();
    shown = sound;
    // Values kept from the sound shown before must not answer a later SettingsChanged for this
    // one.
    reanalysis.Forget();
}

void RunReanalyser::Forget() {
    StopWorker();
    shown = {};
    reanalysis.Forget();
}

void RunReanalyser::SettingsChanged() {
    if (!ShowsRun() || settings.running.load() || Busy()) {
        return;
    }
    AcquisitionSettings wanted;
    SettingsFor(shown, wanted);
    // Kept values that still fit need only the detection, done at once on this thread; otherwise
    // the worker has to read the file again.
    if (reanalysis.HoldsValuesFor(wanted)) {
        Detect(reanalysis, shown);
        Q_EMIT runAnalysed(shown.run, RunAnalysis::Again);
    } else {
        StartReduction(shown, RunAnalysis::Again);
    }
}

void RunReanalyser::Detect(RunReanalysis& from, const ShownSound& sound,
                           const CrossingTables* asMeasured) {
    AcquisitionSettings wanted;
    SettingsFor(sound, wanted);
    {
        const auto lock = engine.Lock();
        engine.triggeredMode = sound.triggered;
        // Every passage, for the run: a long run has more than the engine's tables hold.
        engine.KeepEveryPassage(true);
    }
    from.Detect(wanted, engine);
    // Read while every passage is still kept: after KeepEveryPassage(false) a long run's earlier
    // passages may be gone from the engine.
    analysedTables = CrossingTables::ReadFrom(engine);
    {
        // The window shows the newest passages, as it shows a live run.
        const auto lock = engine.Lock();
        engine.KeepEveryPassage(false);
    }
    // The tables as measured replace the detected ones in the engine only; analysedTables, read
    // above, keeps what this detection found.
    if (asMeasured != nullptr) {
        const auto lock = engine.Lock();
        PutTables(*asMeasured, engine);
    }
    Q_EMIT analysed();
}

void RunReanalyser::StartReduction(const ShownSound& sound, RunAnalysis what) {
    // No worker runs past this point, so the members the next one will use can be set without a
    // lock.
    StopWorker();
    pendingSound = sound;
    pendingAnalysis = what;
    pending = std::make_unique<RunReanalysis>();
    pendingSettings = std::make_unique<AcquisitionSettings>();
    SettingsFor(sound, *pendingSettings);
    cancelRequested = false;
    framesDone = 0;
    outcome = RunReanalysis::Outcome::Done;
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
    // On reaching 1000 the dialog would otherwise reset and hide itself while the worker may still
    // be busy.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(ProgressDelayMilliseconds);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [this] { cancelRequested = true; });
    progressTimer = new QTimer(this);
    connect(progressTimer, &QTimer::timeout, this, [this, frames = sound.frames] {
        if (progress != nullptr && frames > 0) {
            // Progress in thousandths of the sound: 48000 of 192000 frames give 250. A count
            // beyond the sound's length stays at 1000.
            progress->setValue(
                static_cast<int>(std::min<std::int64_t>(1000, framesDone.load() * 1000 / frames)));
        }
    });
    progressTimer->start(100);

    // This reduction's own number, carried by its end call: if StopWorker has raised generation
    // since, the call does nothing.
    const int started = ++generation;
    worker = std::thread([this, started] {
        SoundFileReader reader;
        if (!reader.Open(pendingSound.file)) {
            readError = reader.Error();
            outcome = RunReanalysis::Outcome::ReadFailed;
        } else {
            outcome = pending->Reduce(
                *pendingSettings, RunReanalysis::FramesOf(reader),
                [this](std::int64_t frames) {
                    // The timer reads framesDone on the other thread. Returning false stops the
                    // reduction, so Cancel takes effect at the next report of progress.
                    framesDone = frames;
                    return !cancelRequested.load();
                },
                reader.Frames(), pendingSound.gaps);
            if (outcome == RunReanalysis::Outcome::ReadFailed) {
                readError = reader.Error();
            }
        }
        // outcome and readError are written before this call and read after the join, so they need
        // no lock. The queued connection takes the end to this object's thread, where the dialog
        // and the signals belong.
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

void RunReanalyser::FinishReduction() {
    if (!worker.joinable()) {
        return;
    }
    worker.join();
    delete progressTimer;
    progressTimer = nullptr;
    delete progress.data();

    const RunAnalysis what = pendingAnalysis;
    const std::optional<CrossingTables> asMeasured = std::move(pendingTables);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    pendingTables.reset();
    const QString name = SoundName(pendingSound);
    switch (outcome) {
        case RunReanalysis::Outcome::Done:
            // Only now does the new sound become the one shown; an opening that is cancelled or
            // fails leaves shown and reanalysis as they were.
            reanalysis = std::move(*pending);
            shown = pendingSound;
            Detect(reanalysis, shown, asMeasured ? &*asMeasured : nullptr);
            if (what == RunAnalysis::Opened) {
                // Whole seconds, rounded down: 6240000 frames at 48000 Hz are 130 s, noted as 2
                // min 10 s. The max keeps a sample rate of 0 from dividing by zero.
                const std::int64_t seconds = shown.frames / std::max(shown.sampleRate, 1);
                Q_EMIT statusNote(QStringLiteral("%1: %2 min %3 s at %4 Hz")
                                      .arg(name)
                                      .arg(seconds / 60)
                                      .arg(seconds % 60)
                                      .arg(shown.sampleRate));
            }
            Q_EMIT runAnalysed(shown.run, what);
            break;
        case RunReanalysis::Outcome::Cancelled:
            if (what == RunAnalysis::Again) {
                // The tables shown belong to the settings before the change: none is better
                // than times the user takes for the new settings'.
                reanalysis.Forget();
                {
                    const auto lock = engine.Lock();
                    engine.Reset();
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
        case RunReanalysis::Outcome::ReadFailed:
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
    pendingSettings.reset();
}

void RunReanalyser::StopWorker() {
    ++generation;  // a reduction's end already on its way is no longer awaited
    if (worker.joinable()) {
        cancelRequested = true;
        // The worker reads pendingSettings and writes into pending, so both may be released only
        // after this join.
        worker.join();
    }
    delete progressTimer;
    progressTimer = nullptr;
    delete progress.data();
    pending.reset();
    pendingSettings.reset();
    pendingTables.reset();
}

}  // namespace sonotime
