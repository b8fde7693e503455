/*
 * Keeps a program's runs sorted by number, and their sound files in a cache folder of its own that
 * it holds locked while it runs. The constructor first goes through the run folders left by
 * programs that no longer run: those whose journals still hold runs wait, locked, for Recover or
 * DiscardRecoverable, and the others are removed. Runs come in through Add, Replace and
 * ReplaceAll, which start the check and the encoding of each finished run's sound;
 * SettleCheckedSounds later brings the outcome of the checks back to the runs. A run that is
 * removed takes its cached sound along, while Take leaves the sound in place. Without a cache
 * folder the list still holds runs, but gives empty paths and encodes nothing.
 */
#include "RunList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <algorithm>
#include <set>

#include "DocumentFile.h"
#include "NumberText.h"
#include "RunJournal.h"

namespace sonotime {
namespace {

// Only a file directly in the folder counts: /c/runs-a/run-1.wav is inside /c/runs-a,
// /c/runs-a/x/run-1.wav is not. The paths are compared as text, with symbolic links left as they
// are. An empty folder has to be refused first, because QDir takes an empty path for the current
// directory, whose files would then pass for cached ones.
bool IsInside(const QString& file, const QString& folder) {
    if (file.isEmpty() || folder.isEmpty()) {
        return false;
    }
    return QFileInfo(file).absoluteDir().absolutePath() == QDir(folder).absolutePath();
}

// In each run folder: the lock its program holds while it runs.
const QString OwnerLockName = QStringLiteral("owner.lock");
// A run folder without a lock is a program's that has only just made it, or one left by a
// version that locked none; only the second kind is this old.
constexpr qint64 UnlockedFolderAgeSeconds = 60;

}  // namespace

RunList::RunList() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Both failures below leave cache, encodings and ownerLock null, and the other methods test
    // those pointers rather than the error text.
    if (base.isEmpty() || !QDir().mkpath(base)) {
        cacheError = QStringLiteral("the cache folder %1 cannot be made").arg(base);
        return;
    }
    // Done before this program's own folder exists, so that the search cannot come upon it.
    CollectStaleRunFolders(base);
    // QTemporaryDir puts random characters for the X's, and the name has to go on matching the
    // "runs-*" that RunFolders looks for. The object deletes the folder when it is destroyed.
    cache = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("runs-XXXXXX")));
    if (!cache->isValid()) {
        cacheError =
            QStringLiteral("a folder in %1 cannot be made (%2)").arg(base, cache->errorString());
        // An invalid folder is dropped, so that a cache that is not null can be used without
        // asking again.
        cache.reset();
        return;
    }
    encodings = std::make_unique<SoundEncodings>(cache->path().toStdString());
    ownerLock = std::make_unique<QLockFile>(cache->filePath(OwnerLockName));
    // A folder whose lock cannot be taken still keeps the sound; another program's start may
    // then take it for a stale one once it is a minute old.
    ownerLock->tryLock(0);
}

namespace {

// Whether the run folder `folder` belongs to no program that runs. The lock of one that does
// not, taken, comes back in `taken` (null for a folder without a lock).
bool IsStale(const QFileInfo& folder, std::unique_ptr<QLockFile>& taken) {
    const QString lockPath = QDir(folder.absoluteFilePath()).filePath(OwnerLockName);
    if (!QFileInfo::exists(lockPath)) {
        // At 59 seconds since its last change the folder still counts as in use, at 60 it is
        // stale. A time in the future gives a negative age and so leaves the folder alone.
        return folder.lastModified().secsTo(QDateTime::currentDateTime()) >=
               UnlockedFolderAgeSeconds;
    }
    // Taken only when the program that holds it no longer runs, however long ago it locked it
    // (a lock is never stale by age alone: the program may run for days).
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    // Handing the lock over keeps it held, so that another program starting now finds the folder
    // in use.
    taken = std::move(lock);
    return true;
}

QFileInfoList RunFolders(const QString& base) {
    return QDir(base).entryInfoList({QStringLiteral("runs-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

// Removes stale folders without reading their journals, so runs that could be recovered from them
// go too. The count takes in only folders that were removed completely.
int RunList::RemoveStaleRunFolders(const QString& base) {
    int removed = 0;
    for (const QFileInfo& folder : RunFolders(base)) {
        std::unique_ptr<QLockFile> lock;
        if (!IsStale(folder, lock)) {
            continue;
        }
        // The lock goes with the folder: released first, so that its file is not left behind.
        lock.reset();
        if (QDir(folder.absoluteFilePath()).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

void RunList::CollectStaleRunFolders(const QString& base) {
    for (const QFileInfo& folder : RunFolders(base)) {
        std::unique_ptr<QLockFile> lock;
        if (!IsStale(folder, lock)) {
            continue;
        }
        RunJournal::Found found = RunJournal::Read(folder.absoluteFilePath().toStdString());
        // Nothing to recover here, so the folder goes at once, its lock released first.
        if (found.runs.empty()) {
            lock.reset();
            QDir(folder.absoluteFilePath()).removeRecursively();
            continue;
        }
        for (Run& run : found.runs) {
            recoverable.push_back(std::move(run));
        }
        // The lock is held for as long as the folder waits, so that a second program cannot offer
        // the same runs. It is null for a folder that had none.
        staleFolders.push_back({folder.absoluteFilePath(), std::move(lock)});
    }
    // Sorted across all folders, so that where two recovered runs share a number, the one that
    // started first is the first to claim it.
    std::sort(recoverable.begin(), recoverable.end(),
              [](const Run& a, const Run& b) { return a.startTime < b.startTime; });
}

// Moves the waiting runs into the list and returns how many there were. A second call finds none
// and returns 0.
int RunList::Recover() {
    std::set<int> taken;
    for (const KeptRun& each : runs) {
        taken.insert(each.run.number);
    }
    int recovered = 0;
    for (Run& run : recoverable) {
        if (taken.contains(run.number)) {
            // With runs 1, 2 and 3 in the list, a recovered run 2 becomes 4, and a recovered run 3
            // after it becomes 5. The set cannot be empty here, since it holds the number that
            // clashed.
            run.number = std::max(NextNumber(), *taken.rbegin() + 1);
        }
        taken.insert(run.number);
        KeptRun kept;
        if (!run.sound.file.empty() && cache) {
            // Into this list's folder, under a name no run of it has.
            const QString from = QString::fromStdString(run.sound.file.string());
            // A sound run-2.wav whose run is now number 4 becomes recovered-4-run-2.wav.
            const QString to = cache->filePath(
                QStringLiteral("recovered-%1-%2").arg(run.number).arg(QFileInfo(from).fileName()));
            if (QFile::rename(from, to)) {
                run.sound.file = to.toStdString();
            }
        }
        if (!run.soundComplete) {
            kept.soundWarning = run.sound.file.empty()
                                    ? QStringLiteral("the run's sound was not kept")
                                    : QStringLiteral("the keeping ended before the run did");
        }
        kept.run = std::move(run);
        Add(std::move(kept));
        ++recovered;
    }
    recoverable.clear();
    // The runs are in the list by now, so this only releases the locks and removes the old
    // folders.
    DiscardRecoverable();
    return recovered;
}

void RunList::DiscardRecoverable() {
    recoverable.clear();
    for (StaleFolder& folder : staleFolders) {
        folder.lock.reset();
        QDir(folder.path).removeRecursively();
    }
    staleFolders.clear();
}

// True only when the journal was written. A run without a sound file, or with one outside the
// cache folder, gets none.
bool RunList::JournalRunning(const Run& run) const {
    return !run.sound.file.empty() &&
           IsInside(QString::fromStdString(run.sound.file.string()), CacheFolder()) &&
           RunJournal::Write(run).empty();
}

void RunList::Journal(const KeptRun& run) const {
    if (!run.running && !run.run.sound.file.empty() &&
        IsInside(QString::fromStdString(run.run.sound.file.string()), CacheFolder())) {
        RunJournal::Write(run.run);
    }
}

// Finished runs lose their journals, so that a later start does not offer them for recovery. A run
// still being measured keeps its own.
void RunList::Saved() {
    for (const KeptRun& each : runs) {
        if (!each.running && !each.run.sound.file.empty()) {
            RunJournal::Remove(each.run.sound.file);
        }
    }
}

RunList::~RunList() {
    // A folder kept for recovery that nobody recovered stays for the next start.
    staleFolders.clear();
    // The encodings and the checks stop before their folder goes.
    encodings.reset();
    checks.reset();
    // The lock goes before the folder, which then goes with every file in it.
    ownerLock.reset();
}

// The pointer leads into the vector: adding or removing a run can make it invalid.
KeptRun* RunList::Find(int number) {
    const auto found = std::find_if(runs.begin(), runs.end(),
                                    [number](const KeptRun& r) { return r.run.number == number; });
    return found == runs.end() ? nullptr : &*found;
}

const KeptRun* RunList::Find(int number) const {
    return const_cast<RunList*>(this)->Find(number);
}

// Relies on the list being sorted, so that the last run has the highest number. Gaps stay open:
// after runs 1 and 3 comes 4.
int RunList::NextNumber() const {
    return runs.empty() ? 1 : runs.back().run.number + 1;
}

QString RunList::CacheFolder() const {
    return cache ? cache->path() : QString();
}

QString RunList::SoundPathFor(int number) const {
    return cache ? cache->filePath(QStringLiteral("run-%1.wav").arg(number)) : QString();
}

// Copies a file into the cache folder and returns the copy's path, or an empty string without a
// cache folder, when copying fails, or when all 999 names are in use. A second tone.wav becomes
// opened-2-tone.wav while the first is there.
QString RunList::OwnCopyOf(const QString& file) const {
    if (!cache) {
        return {};
    }
    const QFileInfo original(file);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString copy =
            cache->filePath(QStringLiteral("opened-%1-%2").arg(attempt).arg(original.fileName()));
        if (QFileInfo::exists(copy)) {
            continue;
        }
        if (!QFile::copy(file, copy)) {
            // Clears away whatever a failed copy may have left.
            QFile::remove(copy);
            return {};
        }
        // The copy takes over the original's modification time instead of the time of copying.
        QFile written(copy);
        if (written.open(QIODevice::ReadWrite)) {
            written.setFileTime(original.lastModified(), QFileDevice::FileModificationTime);
        }
        return copy;
    }
    return {};
}

// Inserts before the first higher number: 4 goes between 3 and 5, and an equal number goes after
// the one present. The reference returned holds only until the list changes again.
KeptRun& RunList::Add(KeptRun run) {
    const auto place =
        std::upper_bound(runs.begin(), runs.end(), run.run.number,
                         [](int number, const KeptRun& each) { return number < each.run.number; });
    modified = true;
    KeptRun& added = *runs.insert(place, std::move(run));
    Journal(added);
    BeginEncoding(added);
    return added;
}

bool RunList::Replace(KeptRun run) {
    KeptRun* old = Find(run.run.number);
    if (old == nullptr) {
        return false;
    }
    // Has to come before the assignment, while the old path is still known. When both share one
    // file it must stay, as the new run needs it.
    if (old->run.sound.file != run.run.sound.file) {
        RemoveSoundOf(old->run);
    }
    *old = std::move(run);
    modified = true;
    Journal(*old);
    BeginEncoding(*old);
    return true;
}

bool RunList::Remove(int number) {
    const auto found = std::find_if(runs.begin(), runs.end(),
                                    [number](const KeptRun& r) { return r.run.number == number; });
    if (found == runs.end()) {
        return false;
    }
    RemoveSoundOf(found->run);
    runs.erase(found);
    modified = true;
    return true;
}

// Unlike Remove, this leaves the sound file, its journal, its check and its encoding alone, as the
// run handed out still refers to that file.
std::optional<KeptRun> RunList::Take(int number) {
    const auto found = std::find_if(runs.begin(), runs.end(),
                                    [number](const KeptRun& r) { return r.run.number == number; });
    if (found == runs.end()) {
        return std::nullopt;
    }
    KeptRun taken = std::move(*found);
    runs.erase(found);
    modified = true;
    return taken;
}

void RunList::RemoveFinished() {
    for (const KeptRun& each : runs) {
        if (!each.running) {
            RemoveSoundOf(each.run);
        }
    }
    // The list counts as modified only if a run really went; an earlier change stays noted either
    // way.
    modified |= std::erase_if(runs, [](const KeptRun& each) { return !each.running; }) > 0;
}

void RunList::ReplaceAll(std::vector<KeptRun> newRuns) {
    // The old sounds go while the old runs still name them, those of a run being measured
    // included.
    for (const KeptRun& each : runs) {
        RemoveSoundOf(each.run);
    }
    runs = std::move(newRuns);
    std::sort(runs.begin(), runs.end(),
              [](const KeptRun& a, const KeptRun& b) { return a.run.number < b.run.number; });
    modified = true;
    for (const KeptRun& each : runs) {
        BeginEncoding(each);
    }
}

std::vector<Run> RunList::FinishedRuns() const {
    std::vector<Run> finished;
    for (const KeptRun& each : runs) {
        if (!each.running) {
            finished.push_back(each.run);
            if (encodings) {
                // Fills in the copy just made; the run in the list stays as it is.
                encodings->Fill(finished.back());
            }
        }
    }
    return finished;
}

SoundEncodings::Progress RunList::Encoding() const {
    return encodings ? encodings->Of(FinishedRuns()) : SoundEncodings::Progress{};
}

void RunList::BeginEncoding(const KeptRun& run) const {
    if (run.running) {
        return;
    }
    // The check runs with or without a cache folder, the encoding only with one.
    checks->Begin(run.run);
    if (encodings) {
        encodings->Begin(run.run);
    }
}

std::vector<RunList::SettledSound> RunList::SettleCheckedSounds() {
    std::vector<SettledSound> settled;
    for (const SoundChecks::Checked& checked : checks->TakeChecked()) {
        // A result names a file, not a run, so the run is looked up by its sound. One that is
        // already checked, or still being measured, does not match.
        const auto found = std::find_if(runs.begin(), runs.end(), [&](const KeptRun& each) {
            return !each.running && !each.run.sound.checked && each.run.sound.file == checked.file;
        });
        if (found == runs.end()) {
            continue;  // its run went meanwhile, or took another sound
        }
        DocumentFile::SettleSound(found->run, checked.problem);
        if (!checked.problem.empty()) {
            found->soundWarning = QString::fromStdString(checked.problem);
            const QString file = QString::fromStdString(checked.file.string());
            // Only a damaged sound in the cache folder is deleted; a file anywhere else is left
            // where it is.
            if (IsInside(file, CacheFolder())) {
                QFile::remove(file);
            }
        }
        settled.push_back({found->run.number, QString::fromStdString(checked.problem)});
    }
    return settled;
}

void RunList::PreferSoundCheck(int number) {
    if (const KeptRun* run = Find(number); run != nullptr && !run->run.sound.checked) {
        checks->Prefer(run->run.sound.file);
    }
}

// The check and the encoding are ended before the file is deleted under them. A file outside the
// cache folder is only let go, not deleted.
void RunList::RemoveSoundOf(const Run& run) const {
    if (!run.sound.file.empty()) {
        checks->End(run.sound.file);
    }
    if (encodings && !run.sound.file.empty()) {
        encodings->End(run.sound.file);
    }
    const QString file = QString::fromStdString(run.sound.file.string());
    if (IsInside(file, CacheFolder())) {
        RunJournal::Remove(run.sound.file);
        QFile::remove(file);
    }
}

QString RunLabel(const KeptRun& kept) {
    const Run& run = kept.run;
    // The count is read as milliseconds since 1970, so startTime has to tick in milliseconds.
    const QDateTime start =
        QDateTime::fromMSecsSinceEpoch(run.startTime.time_since_epoch().count()).toLocalTime();
    QString label = QStringLiteral("Run %1 \u00B7 %2").arg(run.number).arg(start.toString("HH:mm"));
    if (kept.running) {
        return label + QStringLiteral(" \u00B7 measuring");
    }
    const auto passages = static_cast<int>(run.tables.entryTimes.size());
    label += QStringLiteral(" \u00B7 %1 \u00B7 %2 %3")
                 .arg(QString::fromStdString(FormatRunLength(run.LengthSeconds())))
                 .arg(passages)
                 .arg(passages == 1 ? QStringLiteral("passage") : QStringLiteral("passages"));
    if (!run.recordingName.empty()) {
        label += QStringLiteral(" \u00B7 ") + QString::fromStdString(run.recordingName);
    }
    // At most one remark about the sound is added, and damage comes first. A run without a file
    // but with a frame count is not "no sound"; it goes on to the test for completeness.
    if (!run.soundDamage.empty()) {
        label += QStringLiteral(" \u00B7 sound damaged");
    } else if (run.sound.file.empty() && run.sound.frames == 0) {
        // Its sound could not be kept (the cache folder full or read-only): the tables stand.
        label += QStringLiteral(" \u00B7 no sound");
    } else if (!run.soundComplete) {
        label += QStringLiteral(" \u00B7 sound incomplete");
    }
    return label;
}

}  // namespace sonotime
