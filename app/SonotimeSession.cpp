#include "SonotimeSession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>

#include "AudioSource.h"
#include "CaptureLoss.h"
#include "ClockCalibrationStore.h"
#include "CrossThreadSignal.h"
#include "DisplayOutput.h"
#include "GatePairing.h"
#include "InputChannel.h"
#include "KeptRecording.h"
#include "PortAudioDevice.h"
#include "RecordingRate.h"
#include "RunEngine.h"
#include "SoundFileReader.h"
#include "UserPrompts.h"

namespace sonotime {
namespace {

// The sound a kept run is analysed again from.
ShownSound SoundOf(const Run& run) {
    ShownSound sound;
    // A sound read from a document is not analysed until its check found it whole.
    sound.file = run.SoundAtHand() ? run.sound.file.string() : std::string();
    sound.sampleRate = run.settings.sampleRate;
    sound.clockPpm = run.settings.clockPpm;
    sound.clockPpmUncertainty = run.settings.clockPpmUncertainty;
    sound.frames = run.sound.frames;
    sound.triggered = run.settings.triggered;
    sound.gaps = run.sound.gaps;
    sound.run = run.number;
    sound.twoGates = run.settings.twoGates;
    return sound;
}

// Why a run read from a document shows no signal: its sound is damaged.
QString DamagedSoundNote(int number, const QString& problem) {
    return QStringLiteral("Run %1's sound is damaged (%2); its tables are as they were measured")
        .arg(number)
        .arg(problem);
}

// The frames lost in all of `gaps`. A document is outside input: a sum past the largest count
// stays there rather than wrapping around to a small or negative one.
std::int64_t LostFramesIn(const std::vector<SoundGap>& gaps) {
    constexpr std::int64_t Most = std::numeric_limits<std::int64_t>::max();
    std::int64_t lost = 0;
    for (const SoundGap& gap : gaps) {
        const std::int64_t frames = std::max<std::int64_t>(gap.lostFrames, 0);
        lost = frames > Most - lost ? Most : lost + frames;
    }
    return lost;
}

Run::StartTime Now() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

// When a recording began, as far as its file tells: it was last written when it ended.
Run::StartTime RecordingStart(const ShownSound& sound) {
    const QDateTime written = QFileInfo(QString::fromStdString(sound.file)).lastModified();
    if (!written.isValid()) {
        return Now();
    }
    const auto lengthMs = sound.frames * 1000 / std::max(sound.sampleRate, 1);
    return Run::StartTime(std::chrono::milliseconds(written.toMSecsSinceEpoch() - lengthMs));
}

}  // namespace

SonotimeSession::SonotimeSession(MeasurementEngine& engine, AcquisitionSettings& settings,
                                 std::string source, QWidget* window)
    : engine(engine),
      settings(settings),
      source(std::move(source)),
      window(window),
      live(engine, settings) {
    settings.running = false;
    current.ApplyTo(settings, engine, &gateBEngine);
    {
        // Settings with one gate leave gate B alone; it starts as they have it all the same.
        auto lock = gateBEngine.Lock();
        gateBEngine.SetDetector(current.Detector(RunSettings::Gate::B));
    }
    for (MeasurementEngine* gate : {&engine, &gateBEngine}) {
        auto lock = gate->Lock();
        // A run keeps every passage it measures, and the displays show them all; Copy copies the
        // newest, as ever.
        gate->KeepEveryPassage(true);
        gate->ShowEarlierPassages(false);
    }
    live.SetSecondGate(&gateBEngine, &gatePassages);

    repaintRequest = new CrossThreadSignal(this);
    runEndRequest = new CrossThreadSignal(this);
    connect(repaintRequest, &CrossThreadSignal::raised, this, &SonotimeSession::OnCaptureRepaint);
    connect(runEndRequest, &CrossThreadSignal::raised, this, &SonotimeSession::OnRunEnded);
    soundsCheckedBell->signal = new CrossThreadSignal(this);
    connect(soundsCheckedBell->signal, &CrossThreadSignal::raised, this,
            &SonotimeSession::SettleCheckedSounds);

    reanalyser = new ShownRunAnalysis(engine, current, settings, window, this);
    reanalyser->SetSecondGate(&gateBEngine, &gatePassages);
    connect(reanalyser, &ShownRunAnalysis::analysed, this, [this] {
        Q_EMIT shownDataChanged();
        Q_EMIT valuesArrived();
    });
    connect(reanalyser, &ShownRunAnalysis::statusNote, this, &SonotimeSession::statusNote);
    connect(reanalyser, &ShownRunAnalysis::runAnalysed, this, &SonotimeSession::OnRunAnalysed);
    // Connected before any view: a choice never outlives the run it was made in.
    connect(this, &SonotimeSession::shownDataChanged, this, [this] {
        if (shownRun != chosenIn) {
            ChoosePassage(0);
        }
    });
    connect(this, &SonotimeSession::runStarted, this, [this] { ChoosePassage(0); });
}

void SonotimeSession::ChoosePassage(int passage) {
    passage = std::max(passage, 0);
    chosenIn = shownRun;
    if (passage == chosenPassage) {
        return;
    }
    chosenPassage = passage;
    Q_EMIT passageChosen(passage);
}

SonotimeSession::~SonotimeSession() {
    // The run list's checks of sound may end after the session: they find no one to tell.
    {
        const std::lock_guard lock(soundsCheckedBell->mutex);
        soundsCheckedBell->signal = nullptr;
    }
    // The run list may be gone already: the run ends without being finished in it.
    live.StopMeasurement();
    live.SetFrameSink(nullptr);
    keeping.reset();
}

std::pair<std::unique_lock<std::mutex>, std::unique_lock<std::mutex>> SonotimeSession::LockGates()
    const {
    auto lock = engine.Lock();
    return {std::move(lock), gateBEngine.Lock()};
}

bool SonotimeSession::RunLostSound() const {
    const CaptureLoss loss = live.Loss();
    return loss.gaps > 0 || loss.lostFrames > 0;
}

bool SonotimeSession::HasData() const {
    auto lock = engine.Lock();
    return engine.fillCount > 0;
}

void SonotimeSession::SetSettings(const RunSettings& changed) {
    const bool same = changed == current;
    current = changed;
    current.ApplyTo(settings, engine, &gateBEngine);
    if (!same) {
        reanalyser->SettingsChanged();
    }
    // A new gate distance changes the speeds between the gates at once.
    Q_EMIT shownDataChanged();
}

void SonotimeSession::InvertAmplitude() {
    RunSettings changed = current;
    changed.invert = !changed.invert;
    SetSettings(changed);
}

void SonotimeSession::TogglePendulumMode() {
    RunSettings changed = current;
    changed.pendulum = !changed.pendulum;
    SetSettings(changed);
}

void SonotimeSession::SetProcessingMode(ProcessingMode mode) {
    // The capture path copies the mode when a run starts; the command is disabled during one.
    RunSettings changed = current;
    changed.processingMode = mode;
    SetSettings(changed);
}

void SonotimeSession::CopyToClipboard(ExportLayout layout) const {
    if (!HasData()) {
        return;
    }
    if (const std::optional<GatePairing> pairs = PairsOf(layout)) {
        CopyGatesTableToClipboard(*pairs);
        return;
    }
    CopyTableToClipboard(engine, layout);
}

std::optional<GatePairing> SonotimeSession::PairsOf(ExportLayout layout) const {
    if (layout != ExportLayout::CrossingTable) {
        return std::nullopt;
    }
    const auto lock = engine.Lock();
    if (!gatePassages.InUse()) {
        return std::nullopt;
    }
    return GatePairing::From(
        {gatePassages.Entries(GatePassages::A), gatePassages.Exits(GatePassages::A)},
        {gatePassages.Entries(GatePassages::B), gatePassages.Exits(GatePassages::B)},
        engine.distance, current.gateDistance);
}

void SonotimeSession::ClearData() {
    if (device != nullptr && live.IsRunning()) {
        BeginNextRun();
        return;
    }
    // A run that ended by itself a moment ago (its input ended) whose end is not handled yet is
    // finished with its tables first: clearing the view must not take them from it.
    OnRunEnded();
    ShowNoRun();
}

void SonotimeSession::BeginNextRun() {
    const KeptRun* running = runs != nullptr ? runs->Find(runningNumber) : nullptr;
    const bool twoGates = running != nullptr ? running->run.settings.twoGates : false;
    const int next = runs != nullptr ? runs->NextNumber() : 0;
    QString nextPath;
    QString nextNote;
    std::unique_ptr<KeptRecording> nextKeeping =
        runs != nullptr ? MakeKeeping(next, nextPath, nextNote) : nullptr;
    KeptRun atEnd;
    {
        // Between two buffers: the engines as the run left them, then reset for the next.
        auto locks = LockGates();
        atEnd.engine = std::make_shared<MeasurementEngine>(engine);
        if (twoGates) {
            atEnd.engineB = std::make_shared<MeasurementEngine>(gateBEngine);
            atEnd.passages = std::make_shared<GatePassages>(gatePassages);
        }
        engine.Reset();
        gateBEngine.Reset();
        if (gatePassages.InUse()) {
            gatePassages.Clear();
        }
        live.BeginNextRun(nextKeeping.get());
    }
    // At most one buffer away; a run that ends meanwhile hands over nothing more.
    std::int64_t previousFrames = 0;
    const bool begun = live.WaitForNextRun(std::chrono::seconds(10), previousFrames);
    PublishLoss();
    if (!begun) {
        // The run ended by itself (its input ended, the device failed) before the next buffer
        // came: it keeps what it measured and no next run begins, as if it had ended a moment
        // before the clearing. The capture stops before the next run's file goes.
        const LiveMeasurement::EndReason reason = live.EndedBecause();
        const std::string failure = live.Failure();
        const std::string deviceName = device->Name();
        const int number = runningNumber;
        live.StopMeasurement();
        device.reset();
        FinishRun(&atEnd, previousFrames);
        live.SetFrameSink(nullptr);
        nextKeeping.reset();
        QFile::remove(nextPath);
        Q_EMIT runStateChanged();
        Q_EMIT runEnded(number);
        SayWhyTheRunEnded(reason, failure, deviceName);
        ShowNoRun();
        return;
    }
    FinishRun(&atEnd, previousFrames);
    keeping = std::move(nextKeeping);
    keepingPath = nextPath;
    startNote = nextNote;
    captureFullTold = false;
    fullCaptureNote.clear();
    keepingNote.clear();
    PublishNotes();
    if (runs != nullptr) {
        AddRunningRun(next);
    }
    Q_EMIT runStateChanged();
    Q_EMIT runStarted(runningNumber);
    Q_EMIT shownDataChanged();
}

std::optional<AutoThresholdChoice> SonotimeSession::AutoThresholdOf(MeasurementEngine& gate,
                                                                    GatePassages::Gate which) {
    // A shown run's whole sound, not only the last seconds the engine's history holds (a run
    // that ended with the beam free holds nothing but noise there).
    if (!settings.running.load()) {
        if (const auto whole = reanalyser->AutoThresholdOfShownRun(which)) {
            auto lock = gate.Lock();
            gate.TakeAutoThreshold(*whole);
            return whole;
        }
    }
    auto lock = gate.Lock();
    return gate.AutoThreshold();
}

void SonotimeSession::AutoThreshold() {
    bool twoGates = false;
    {
        auto lock = engine.Lock();
        twoGates = gatePassages.InUse();
    }
    const std::optional<AutoThresholdChoice> choice = AutoThresholdOf(engine, GatePassages::A);
    if (!twoGates) {
        if (choice) {
            TakeChosenBands();
            Q_EMIT statusNote(QString::fromStdString(AutoThresholdNote(*choice)));
        }
        Q_EMIT shownDataChanged();
        return;
    }
    // Two gates rarely give equal levels: each gate's band comes from its own values.
    const std::optional<AutoThresholdChoice> choiceB =
        AutoThresholdOf(gateBEngine, GatePassages::B);
    QStringList notes;
    if (choice) {
        notes
            << QStringLiteral("Gate A: %1").arg(QString::fromStdString(AutoThresholdNote(*choice)));
    }
    if (choiceB) {
        notes << QStringLiteral("gate B: %1")
                     .arg(QString::fromStdString(AutoThresholdNote(*choiceB)));
    }
    if (choice || choiceB) {
        TakeChosenBands();
    }
    if (!notes.isEmpty()) {
        Q_EMIT statusNote(notes.join(QStringLiteral("; ")));
    }
    Q_EMIT shownDataChanged();
}

void SonotimeSession::TakeChosenBands() {
    {
        const auto [lock, lockB] = LockGates();
        current.TakeDetector(engine.Detector());
        current.TakeDetector(gateBEngine.Detector(), RunSettings::Gate::B);
    }
    reanalyser->SettingsChanged();
}

bool SonotimeSession::StartMeasurement(bool triggered) {
    StopMeasurement();
    // The run starts from a cleared engine: the run shown before is no longer shown.
    reanalyser->Forget();
    current.triggered = triggered;
    current.ApplyTo(settings, engine, &gateBEngine);
    device = AudioSource::Open(source, settings);
    // The sound card's calibration for this device and rate, when one is kept: the run counts
    // its times at the true rate and keeps the correction and its uncertainty among its
    // settings. Any other source (a shown run's correction was put in above) has none.
    settings.clockPpm = 0.0;
    settings.clockPpmUncertainty = CaptureSettings::DefaultClockPpmUncertainty;
    if (auto* soundCard = dynamic_cast<PortAudioDevice*>(device.get())) {
        if (const auto stored = ClockCalibrationStore::Find(
                QString::fromStdString(soundCard->InputName()), settings.sampleRate)) {
            settings.clockPpm = stored->ppm;
            settings.clockPpmUncertainty = stored->uncertaintyPpm;
        }
    }
    // The run keeps the window's settings: with the correction its times were counted with, so
    // that it is saved, listed and analysed again at the same rate.
    current.clockPpm = settings.clockPpm;
    current.clockPpmUncertainty = settings.clockPpmUncertainty;
    farOffChecked = source != AudioSource::SoundCard;
    farOffText.clear();
    if (current.twoGates) {
        if (const std::string problem =
                TwoGateInputProblem(device->InputChannels(), device->Name());
            !problem.empty()) {
            device.reset();
            UserPrompts::Current().showMessage(window,
                                               QStringLiteral("The measurement cannot start: %1.")
                                                   .arg(QString::fromStdString(problem)));
            return false;
        }
    }
    const int number = runs != nullptr ? runs->NextNumber() : 0;
    startNote.clear();
    BeginKeeping(number);
    for (MeasurementEngine* gate : {&engine, &gateBEngine}) {
        // Every passage the run measures is kept (an analysis shown before may have switched it
        // off), in room made here, before the capture thread adds them.
        auto lock = gate->Lock();
        gate->KeepEveryPassage(true);
    }
    LiveMeasurement::Callbacks callbacks;
    // Both run on the capture thread: they only raise a flag for this thread.
    callbacks.repaint = [signal = repaintRequest] { signal->Raise(); };
    callbacks.runEnded = [signal = runEndRequest] { signal->Raise(); };
    const DeviceStatus status = live.StartMeasurement(*device, std::move(callbacks));
    if (!status.Ok()) {
        live.SetFrameSink(nullptr);
        keeping.reset();
        QFile::remove(keepingPath);
        device.reset();
        Q_EMIT runStateChanged();
        Q_EMIT statusNote(QString());
        UserPrompts::Current().showMessage(window,
                                           QStringLiteral("The measurement cannot start: %1.")
                                               .arg(QString::fromStdString(status.error)));
        return false;
    }
    if (!live.Warning().empty()) {
        const QString carrier =
            QStringLiteral("No carrier output: %1").arg(QString::fromStdString(live.Warning()));
        startNote = startNote.isEmpty() ? carrier : carrier + QStringLiteral(". ") + startNote;
    }
    captureFullTold = false;
    fullCaptureNote.clear();
    keepingNote.clear();
    PublishNotes();
    if (runs != nullptr) {
        AddRunningRun(number);
    }
    Q_EMIT runStateChanged();
    Q_EMIT runStarted(runningNumber);
    PublishLoss();
    // The start cleared the engine: what was shown belongs to the previous run.
    Q_EMIT shownDataChanged();
    return true;
}

void SonotimeSession::AddRunningRun(int number) {
    KeptRun run;
    run.run.number = number;
    run.run.settings = current;
    run.run.startTime = Now();
    run.running = true;
    runs->Add(std::move(run));
    runningNumber = number;
    shownRun = number;
    JournalRunningRun(true);
    Q_EMIT runsChanged();
}

void SonotimeSession::StopMeasurement() {
    if (device == nullptr) {
        return;
    }
    // The counts of the run end with it: what it lost is shown until the next start.
    PublishLoss();
    live.StopMeasurement();
    device.reset();
    const int number = runningNumber;
    FinishRun();
    Q_EMIT runStateChanged();
    Q_EMIT runEnded(number);
    // A run that measured nothing gives the idle view's first lines back.
    Q_EMIT shownDataChanged();
}

void SonotimeSession::OnCaptureRepaint() {
    PublishLoss();
    NoteFullCapture();
    NoteKeepingEnded();
    JournalRunningRun(false);
    Q_EMIT valuesArrived();
}

void SonotimeSession::JournalRunningRun(bool now) {
    constexpr auto ChangeInterval = std::chrono::seconds(1);
    constexpr auto JournalInterval = std::chrono::seconds(10);
    const KeptRun* running = runs != nullptr ? runs->Find(runningNumber) : nullptr;
    if (running == nullptr || keeping == nullptr || !device) {
        return;
    }
    const auto since = std::chrono::steady_clock::now() - journaledAt;
    if (!now && since < ChangeInterval) {
        return;
    }
    Run run = running->run;
    run.tables = CrossingTables::ReadFrom(engine);
    if (run.settings.twoGates) {
        run.tablesB = CrossingTables::ReadFrom(gateBEngine);
    }
    const std::size_t cells = run.tables.entryTimes.size() + run.tables.exitTimes.size() +
                              run.tablesB.entryTimes.size() + run.tablesB.exitTimes.size();
    if (!now && since < JournalInterval && cells == journaledCells) {
        return;
    }
    run.lengthFrames = live.FramesCovered();
    run.sound.file = keepingPath.toStdString();
    run.sound.frames = keeping->FramesWritten();
    run.sound.gaps = keeping->NotedGaps();
    std::erase_if(run.sound.gaps,
                  [&](const SoundGap& gap) { return gap.frame > run.sound.frames; });
    run.soundComplete = !keeping->Ended();
    journaledAt = std::chrono::steady_clock::now();
    journaledCells = cells;
    runs->JournalRunning(run);
}

void SonotimeSession::NoteFullCapture() {
    if (captureFullTold) {
        return;
    }
    {
        auto lock = engine.Lock();
        if (!engine.triggeredMode || engine.capturedCount < engine.capacity) {
            return;
        }
    }
    captureFullTold = true;
    fullCaptureNote =
        QStringLiteral("The triggered capture is full: crossings after it are not recorded.");
    PublishNotes();
}

void SonotimeSession::PublishNotes() {
    QStringList notes;
    for (const QString& note : {startNote, fullCaptureNote, keepingNote}) {
        if (!note.isEmpty()) {
            notes << (note.endsWith('.') ? note.chopped(1) : note);
        }
    }
    Q_EMIT statusNote(notes.join(QStringLiteral(". ")));
}

void SonotimeSession::BeginKeeping(int number) {
    keeping.reset();
    keepingPath.clear();
    if (runs == nullptr) {
        return;
    }
    keeping = MakeKeeping(number, keepingPath, startNote);
    live.SetFrameSink(keeping.get());
}

std::unique_ptr<KeptRecording> SonotimeSession::MakeKeeping(int number, QString& path,
                                                            QString& note) const {
    path = runs->SoundPathFor(number);
    if (path.isEmpty()) {
        note = QStringLiteral("The run's sound is not kept: %1").arg(runs->CacheError());
        return nullptr;
    }
    auto recording = std::make_unique<KeptRecording>();
    // Sound lost on the way in is noted as a gap beside the run's sound, so that the run
    // analysed again gives the live run's times.
    if (!recording->Create(path.toStdString(), settings.sampleRate, 10.0,
                           KeptRecording::Gaps::Noted)) {
        note = QStringLiteral("The run's sound is not kept: %1: %2")
                   .arg(path, QString::fromStdString(recording->Error()));
        path.clear();
        return nullptr;
    }
    return recording;
}

void SonotimeSession::NoteKeepingEnded() {
    if (keeping == nullptr || !keepingNote.isEmpty() || !keeping->Ended()) {
        return;
    }
    QString warning = QString::fromStdString(keeping->Warning());
    warning[0] = warning[0].toUpper();
    keepingNote = warning;
    PublishNotes();
}

void SonotimeSession::FinishRun(const KeptRun* atEnd, std::int64_t lengthFrames) {
    if (atEnd == nullptr) {
        live.SetFrameSink(nullptr);
    }
    const int number = runningNumber;
    runningNumber = 0;
    KeptRun* running = runs != nullptr ? runs->Find(number) : nullptr;
    if (running == nullptr) {
        keeping.reset();
        return;
    }
    KeptRun finished = *running;
    finished.running = false;
    finished.run.lengthFrames = lengthFrames >= 0 ? lengthFrames : live.FramesCovered();
    if (keeping != nullptr) {
        keeping->Finish();
        NoteKeepingEnded();
        finished.run.sound.file = keepingPath.toStdString();
        finished.run.sound.frames = keeping->FramesWritten();
        // Gaps past the end of a keeping that ended early are of no use to its sound.
        finished.run.sound.gaps = keeping->NotedGaps();
        std::erase_if(finished.run.sound.gaps,
                      [&](const SoundGap& gap) { return gap.frame >= finished.run.sound.frames; });
        finished.soundWarning = QString::fromStdString(keeping->Warning());
        finished.run.soundComplete = finished.soundWarning.isEmpty();
        keeping.reset();
    } else {
        finished.run.sound = RunSound{};
        finished.run.soundComplete = false;
        finished.soundWarning = QStringLiteral("the run's sound was not kept");
    }
    if (atEnd != nullptr) {
        finished.engine = atEnd->engine;
        finished.engineB = atEnd->engineB;
        finished.passages = atEnd->passages;
    } else {
        CopyGatesInto(finished, finished.run.settings.twoGates);
    }
    finished.run.tables = CrossingTables::ReadFrom(*finished.engine);
    if (finished.engineB != nullptr) {
        finished.run.tablesB = CrossingTables::ReadFrom(*finished.engineB);
    }
    const ShownSound sound = SoundOf(finished.run);
    runs->Replace(std::move(finished));
    shownRun = number;
    // The engine holds the run's tables: a change of settings analyses its sound again. After
    // "Clear data" it holds the next run's.
    if (atEnd == nullptr && !sound.file.empty()) {
        reanalyser->Adopt(sound);
    }
    Q_EMIT runsChanged();
}

bool SonotimeSession::ShowRun(int number) {
    if (settings.running.load() || runs == nullptr) {
        return false;
    }
    KeptRun* kept = runs->Find(number);
    if (kept == nullptr || kept->running) {
        return false;
    }
    // The capture rate stays one the sound card is offered: a recording's rate is its own.
    const std::int32_t captureRate = current.sampleRate;
    const DetectorSettings gateB = current.Detector(RunSettings::Gate::B);
    current = kept->run.settings;
    if (!current.twoGates) {
        // A run with one gate says nothing of gate B: its band stays as it was.
        current.TakeDetector(gateB, RunSettings::Gate::B);
    }
    if (std::ranges::find(CaptureSettings::SampleRates, current.sampleRate) ==
        CaptureSettings::SampleRates.end()) {
        current.sampleRate = captureRate;
    }
    current.ApplyTo(settings, engine, &gateBEngine);
    const bool twoGates = kept->run.settings.twoGates;
    {
        // Gate A's lock first, as everywhere: it also guards the passages.
        auto lock = engine.Lock();
        auto lockB = gateBEngine.Lock();
        if (kept->engine != nullptr) {
            auto keptLock = kept->engine->Lock();
            engine = *kept->engine;
        } else {
            // A run read from a document: its tables at once, the chart once its sound is read.
            engine.Reset();
            PutTables(kept->run.tables, engine);
        }
        gateBEngine.Reset();
        gatePassages.Clear();
        if (!twoGates) {
            gatePassages.EndUse();
        } else if (kept->engineB != nullptr && kept->passages != nullptr) {
            auto keptLock = kept->engineB->Lock();
            gateBEngine = *kept->engineB;
            gatePassages = *kept->passages;
        } else {
            PutTables(kept->run.tablesB, gateBEngine);
            // Every passage of both tables, unless a gate's table lost some: then none is
            // paired rather than one with the wrong partner.
            gatePassages.Start();
            gatePassages.Take(engine, gateBEngine);
        }
    }
    valuesAskedFor = 0;
    const ShownSound sound = SoundOf(kept->run);
    if (sound.file.empty()) {
        reanalyser->Forget();
    } else if (kept->engine != nullptr) {
        reanalyser->Adopt(sound);
    } else {
        reanalyser->Show(sound, MeasuredTables{kept->run.tables, kept->run.tablesB});
    }
    shownRun = number;
    // What the run lost on the way in, as it was said while it was measured.
    CaptureLoss loss;
    loss.trueRate = kept->run.settings.TrueRate();
    loss.gaps = static_cast<std::int64_t>(kept->run.sound.gaps.size());
    loss.lostFrames = LostFramesIn(kept->run.sound.gaps);
    lossText = QString::fromStdString(CaptureLossText(loss));
    Q_EMIT lossChanged(lossText);
    if (!kept->run.sound.checked) {
        runs->PreferSoundCheck(number);
    }
    Q_EMIT statusNote(!kept->run.soundDamage.empty() ? DamagedSoundNote(number, kept->soundWarning)
                      : !kept->run.sound.checked
                          ? QStringLiteral("Run %1's sound is being checked; its tables are as "
                                           "they were measured")
                                .arg(number)
                      : kept->run.soundComplete
                          ? QString()
                          : QStringLiteral("Run %1's sound is incomplete: %2")
                                .arg(number)
                                .arg(kept->soundWarning.isEmpty()
                                         ? QStringLiteral("the keeping ended early")
                                         : kept->soundWarning));
    Q_EMIT shownDataChanged();
    Q_EMIT runsChanged();
    return true;
}

void SonotimeSession::OnRunAnalysed(int number, RunAnalysis what) {
    if (runs == nullptr) {
        return;
    }
    const ShownSound& sound = reanalyser->Shown();
    // The settings that gave the tables; the rate and its clock, the number of gates and the
    // trigger are the sound's own (a change of the number of gates waits for the next start).
    const RunSettings analysedWith = sound.OwnSettingsOver(current);
    const auto keepAnalysis = [&](KeptRun& run) {
        run.run.settings = analysedWith;
        // Every passage the analysis found; the engines hold only the newest of a long run.
        run.run.tables = reanalyser->AnalysedTables();
        run.run.tablesB = sound.twoGates ? reanalyser->AnalysedTablesB() : CrossingTables{};
        CopyGatesInto(run, sound.twoGates);
    };
    switch (what) {
        case RunAnalysis::Opened: {
            // The recording becomes a run, with its copy in the cache; the user's file is only
            // read, never written.
            KeptRun run;
            run.run.number = runs->NextNumber();
            run.run.startTime = RecordingStart(sound);
            run.run.lengthFrames = sound.frames;
            run.run.sound.file = sound.file;
            run.run.sound.frames = sound.frames;
            run.run.recordingName = sound.recordingName;
            keepAnalysis(run);
            shownRun = runs->Add(std::move(run)).run.number;
            reanalyser->SetShownRun(shownRun);
            break;
        }
        case RunAnalysis::Shown:
            // The run is as it was measured: nothing in the document changes.
            if (KeptRun* kept = runs->Find(number)) {
                CopyGatesInto(*kept, sound.twoGates);
            }
            return;
        case RunAnalysis::Again:
            if (const KeptRun* kept = runs->Find(number)) {
                KeptRun changed = *kept;
                keepAnalysis(changed);
                runs->Replace(std::move(changed));
            }
            break;
    }
    Q_EMIT runsChanged();
    Q_EMIT runReanalysed(what == RunAnalysis::Opened ? shownRun : number);
}

void SonotimeSession::CopyGatesInto(KeptRun& run, bool twoGates) {
    // Gate A's lock first, as everywhere: it also guards the passages.
    auto lock = engine.Lock();
    run.engine = std::make_shared<MeasurementEngine>(engine);
    run.engineB = nullptr;
    run.passages = nullptr;
    if (twoGates) {
        auto lockB = gateBEngine.Lock();
        run.engineB = std::make_shared<MeasurementEngine>(gateBEngine);
        run.passages = std::make_shared<GatePassages>(gatePassages);
    }
}

void SonotimeSession::HoldShownRunValues() {
    // Asked once a run: a reading cancelled is not forced on the user at the next zoom.
    if (settings.running.load() || runs == nullptr || shownRun == 0 || reanalyser->Busy() ||
        reanalyser->ValuesShown(GatePassages::A) != nullptr || valuesAskedFor == shownRun) {
        return;
    }
    valuesAskedFor = shownRun;
    const KeptRun* kept = runs->Find(shownRun);
    if (kept == nullptr || kept->running) {
        return;
    }
    const ShownSound sound = SoundOf(kept->run);
    if (!sound.file.empty()) {
        reanalyser->Show(sound, MeasuredTables{kept->run.tables, kept->run.tablesB});
    }
}

void SonotimeSession::ShowNoRun() {
    reanalyser->Forget();
    {
        // Gate A's lock first, as everywhere: it also guards the passages.
        auto lock = engine.Lock();
        auto lockB = gateBEngine.Lock();
        engine.Reset();
        gateBEngine.Reset();
        gatePassages.Clear();
    }
    if (!settings.running.load()) {
        shownRun = 0;
        Q_EMIT runsChanged();
    }
    Q_EMIT shownDataChanged();
}

void SonotimeSession::SetRuns(RunList* list) {
    if (runs != nullptr) {
        runs->OnSoundChecked({});
    }
    runs = list;
    reanalyser->KeepValuesIn(list != nullptr ? list->CacheFolder() : QString());
    if (list != nullptr) {
        list->OnSoundChecked([bell = soundsCheckedBell] {
            const std::lock_guard lock(bell->mutex);
            if (bell->signal != nullptr) {
                bell->signal->Raise();
            }
        });
    }
}

void SonotimeSession::SettleCheckedSounds() {
    if (runs == nullptr) {
        return;
    }
    QStringList damaged;
    bool shownSettled = false;
    for (const RunList::SettledSound& settled : runs->SettleCheckedSounds()) {
        shownSettled |= settled.number == shownRun;
        if (!settled.problem.isEmpty()) {
            damaged.append(DamagedSoundNote(settled.number, settled.problem));
        }
    }
    if (shownSettled && !settings.running.load()) {
        ShowRun(shownRun);  // with its signal now, or without it and said damaged
    } else {
        Q_EMIT runsChanged();
    }
    // After the shown run's own note, which the notes of every damaged run take in.
    if (!damaged.isEmpty()) {
        Q_EMIT statusNote(damaged.join(QStringLiteral("; ")));
    }
}

void SonotimeSession::ShowLastRun() {
    if (settings.running.load() || runs == nullptr) {
        return;
    }
    for (auto run = runs->Runs().rbegin(); run != runs->Runs().rend(); ++run) {
        if (!run->running && ShowRun(run->run.number)) {
            return;
        }
    }
    ShowNoRun();
}

bool SonotimeSession::DeleteRun(int number) {
    if (runs == nullptr || number == runningNumber || !runs->Remove(number)) {
        return false;
    }
    if (shownRun == number) {
        ShowLastRun();
    }
    Q_EMIT runsChanged();
    return true;
}

std::optional<KeptRun> SonotimeSession::TakeRun(int number) {
    if (runs == nullptr || number == runningNumber) {
        return std::nullopt;
    }
    std::optional<KeptRun> taken = runs->Take(number);
    if (!taken) {
        return std::nullopt;
    }
    if (shownRun == number) {
        ShowLastRun();
    }
    Q_EMIT runsChanged();
    return taken;
}

void SonotimeSession::RestoreRun(KeptRun run) {
    if (runs == nullptr || runs->Find(run.run.number) != nullptr) {
        return;
    }
    const int number = run.run.number;
    runs->Add(std::move(run));
    ShowRun(number);
    Q_EMIT runsChanged();
}

QString SonotimeSession::OpenRecording(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (Running()) {
        return QStringLiteral("Please stop the measurement before opening the recording %1.")
            .arg(name);
    }
    SoundFileReader reader;
    if (!reader.Open(path.toStdString())) {
        return QStringLiteral("Cannot open %1: %2.")
            .arg(name, QString::fromStdString(reader.Error()));
    }
    if (const std::string problem = RecordingSampleRateProblem(reader.SampleRate());
        !problem.empty()) {
        return QStringLiteral("Cannot open %1: %2.").arg(name, QString::fromStdString(problem));
    }
    // The recording becomes a new run of the list once analysed, not the document: saving
    // must never write over it, and the list never removes a file outside its cache folder.
    if (current.twoGates) {
        if (const std::string problem = TwoGateInputProblem(reader.Channels(), path.toStdString());
            !problem.empty()) {
            return QStringLiteral("Cannot open %1: %2.").arg(name, QString::fromStdString(problem));
        }
    }
    ShownSound sound;
    sound.file = QFileInfo(path).absoluteFilePath().toStdString();
    sound.recordingName = Run::RecordingNameOf(sound.file);
    if (runs != nullptr) {
        // The run owns its sound from now on: a copy in the cache, so that the file overwritten
        // or removed before a save changes nothing of the run.
        const QString copy = runs->OwnCopyOf(path);
        if (copy.isEmpty()) {
            return QStringLiteral(
                       "Cannot open %1: no copy of it can be kept in the cache folder "
                       "(%2).")
                .arg(name, runs->CacheError().isEmpty() ? QStringLiteral("the disk may be full")
                                                        : runs->CacheError());
        }
        sound.file = copy.toStdString();
    }
    sound.sampleRate = reader.SampleRate();
    sound.frames = reader.Frames();
    sound.twoGates = current.twoGates;
    reanalyser->Show(sound);
    return QString();
}

QString SonotimeSession::GappedSoundRefusal(const Run& run) {
    const std::vector<SoundGap>& gaps = run.sound.gaps;
    if (gaps.empty()) {
        return {};
    }
    const double seconds =
        static_cast<double>(LostFramesIn(gaps)) / std::max(run.settings.TrueRate(), 1.0);
    return QStringLiteral(
               "Run %1's sound is not saved as a recording: sound was lost on the way in %2 (%3 "
               "in all), and a recording cannot hold the gaps, so every time after the first "
               "would come out early. The document keeps the gaps: save it, and "
               "'sonotime-cli analyze DOCUMENT --run %1' analyses the run with them.")
        .arg(run.number)
        .arg(gaps.size() == 1 ? QStringLiteral("once")
                              : QStringLiteral("%1 times").arg(gaps.size()))
        .arg(QString::fromStdString(FormatLostDuration(seconds)));
}

void SonotimeSession::PublishLoss() {
    QString text = QString::fromStdString(CaptureLossText(live.Loss()));
    if (live.InputFlatNow()) {
        QString notice = QString::fromLatin1(FlatInputWatch::Notice);
        notice[0] = notice[0].toUpper();
        text = text.isEmpty() ? notice : text + QStringLiteral(". ") + notice;
    }
    // Once ten seconds are in, a card far off its rate is said for the rest of the run.
    if (!farOffChecked && live.RateCheckReady()) {
        farOffChecked = true;
        if (const auto rate = live.FarOffRate()) {
            farOffText = QString::fromStdString(FarOffRateText(*rate));
            farOffText[0] = farOffText[0].toUpper();
        }
    }
    if (!farOffText.isEmpty()) {
        text = text.isEmpty() ? farOffText : text + QStringLiteral(". ") + farOffText;
    }
    if (text != lossText) {
        lossText = text;
        Q_EMIT lossChanged(text);
    }
}

void SonotimeSession::OnRunEnded() {
    // A stale request: the user stopped that run already, or a new one runs.
    if (device == nullptr || live.IsRunning()) {
        return;
    }
    const LiveMeasurement::EndReason reason = live.EndedBecause();
    const std::string failure = live.Failure();
    const std::string deviceName = device->Name();
    StopMeasurement();
    SayWhyTheRunEnded(reason, failure, deviceName);
}

void SonotimeSession::SayWhyTheRunEnded(LiveMeasurement::EndReason reason,
                                        const std::string& failure, const std::string& deviceName) {
    if (!failure.empty()) {
        const QString text =
            QStringLiteral("The measurement stopped: %1.").arg(QString::fromStdString(failure));
        Q_EMIT statusNote(text);
        UserPrompts::Current().showMessage(window, text);
    } else if (reason == LiveMeasurement::EndReason::InputEnded) {
        Q_EMIT statusNote(QStringLiteral("The measurement stopped: %1 has ended.")
                              .arg(QString::fromStdString(deviceName)));
    }
}

}  // namespace sonotime
