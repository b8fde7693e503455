#include "RunReanalyser.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "SoundFileReader.h"
#include "UserPrompts.h"

namespace sonotime {
namespace {

QString FileName(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).fileName();
}

}  // namespace

RunReanalyser::RunReanalyser(MeasurementEngine& engine, AcquisitionSettings& settings,
                             QWidget* window)
    : QObject(window), engine(engine), settings(settings), window(window) {}

RunReanalyser::~RunReanalyser() {
    StopWorker();
}

void RunReanalyser::SettingsFor(const ShownSound& sound, AcquisitionSettings& into) const {
    into.sampleRate = sound.sampleRate;
    into.decimation = settings.decimation;
    into.averages = settings.averages;
    into.processingMode = settings.processingMode;
    into.channel = settings.channel;
    into.amplitudeSign = settings.amplitudeSign.load();
}

void RunReanalyser::Show(const ShownSound& sound) {
    StartReduction(sound);
}

void RunReanalyser::Adopt(const ShownSound& sound) {
    StopWorker();
    shown = sound;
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
    if (reanalysis.HoldsValuesFor(wanted)) {
        Detect(reanalysis, shown);
    } else {
        StartReduction(shown);
    }
}

void RunReanalyser::Detect(RunReanalysis& from, const ShownSound& sound) {
    AcquisitionSettings wanted;
    SettingsFor(sound, wanted);
    {
        const auto lock = engine.Lock();
        engine.triggeredMode = sound.triggered;
    }
    from.Detect(wanted, engine);
    Q_EMIT analysed();
}

void RunReanalyser::StartReduction(const ShownSound& sound) {
    StopWorker();
    pendingSound = sound;
    pending = std::make_unique<RunReanalysis>();
    pendingSettings = std::make_unique<AcquisitionSettings>();
    SettingsFor(sound, *pendingSettings);
    cancelRequested = false;
    framesDone = 0;
    outcome = RunReanalysis::Outcome::Done;
    readError.clear();

    const bool again = sound.file == shown.file;
    progress = new QProgressDialog(
        again ? QStringLiteral("Analysing %1 again...").arg(FileName(sound.file))
              : QStringLiteral("Analysing %1...").arg(FileName(sound.file)),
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
    connect(progressTimer, &QTimer::timeout, this, [this, frames = sound.frames] {
        if (progress != nullptr && frames > 0) {
            progress->setValue(
                static_cast<int>(std::min<std::int64_t>(1000, framesDone.load() * 1000 / frames)));
        }
    });
    progressTimer->start(100);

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
                    framesDone = frames;
                    return !cancelRequested.load();
                },
                reader.Frames());
            if (outcome == RunReanalysis::Outcome::ReadFailed) {
                readError = reader.Error();
            }
        }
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

    const bool again = pendingSound.file == shown.file;
    const QString name = FileName(pendingSound.file);
    switch (outcome) {
        case RunReanalysis::Outcome::Done:
            reanalysis = std::move(*pending);
            shown = pendingSound;
            Detect(reanalysis, shown);
            if (!again) {
                const std::int64_t seconds = shown.frames / std::max(shown.sampleRate, 1);
                Q_EMIT statusNote(QStringLiteral("%1: %2 min %3 s at %4 Hz")
                                      .arg(name)
                                      .arg(seconds / 60)
                                      .arg(seconds % 60)
                                      .arg(shown.sampleRate));
            }
            break;
        case RunReanalysis::Outcome::Cancelled:
            if (again) {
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
            } else {
                Q_EMIT statusNote(QStringLiteral("Opening %1 was cancelled.").arg(name));
            }
            break;
        case RunReanalysis::Outcome::ReadFailed:
            UserPrompts::Current().showMessage(window,
                                               QStringLiteral("%1 cannot be read: %2.")
                                                   .arg(name, QString::fromStdString(readError)));
            break;
    }
    pending.reset();
    pendingSettings.reset();
}

void RunReanalyser::StopWorker() {
    ++generation;  // a reduction's end already on its way is no longer awaited
    if (worker.joinable()) {
        cancelRequested = true;
        worker.join();
    }
    delete progressTimer;
    progressTimer = nullptr;
    delete progress.data();
    pending.reset();
    pendingSettings.reset();
}

}  // namespace sonotime
