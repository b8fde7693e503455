#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "GatePassages.h"
#include "MeasurementEngine.h"
#include "Run.h"
#include "SoundChecks.h"
#include "SoundEncodings.h"

namespace sonotime {

// A run as the window holds it: the run itself and the engine as the run left it, from which
// every display shows it.
struct KeptRun {
    Run run;
    // History, captured window and tables as the run ended. Null for a run read from a document
    // until it is first shown; it is then made from the run's sound and tables.
    std::shared_ptr<const MeasurementEngine> engine;
    // With two gates, gate B's engine and the log of both gates' passages as the run left
    // them; null otherwise, and where `engine` is null.
    std::shared_ptr<const MeasurementEngine> engineB;
    std::shared_ptr<const GatePassages> passages;
    bool running = false;  // the run being measured now: not finished, not saved
    QString soundWarning;  // why the run's sound is incomplete, or empty
};

// The document's runs in the order of their numbers, and the folder in the user's cache where
// their sound waits. Sound files in that folder belong to the list: a run's file is removed with
// the run, the folder with the list. A sound file elsewhere (a recording the user chose) is never
// removed. The folder holds a lock while its program runs, so that a program that ended without
// removing it (a crash) leaves it to the next one to start.
//
// Beside the sound of each run not yet saved lies its journal (RunJournal): the running run's
// is written as it goes (JournalRunning), a finished run's whenever it is added or changed, and
// a save removes them. A run folder whose program ended and left journals is kept for the next
// start, which offers its runs back (Recoverable, Recover) or removes it (DiscardRecoverable);
// one without journals is removed at once.
class RunList {
  public:
    RunList();
    ~RunList();
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    const std::vector<KeptRun>& Runs() const { return runs; }
    bool Empty() const { return runs.empty(); }
    KeptRun* Find(int number);
    const KeptRun* Find(int number) const;
    // The number the next run gets: one more than the highest, so that a number is never
    // given twice in a document.
    int NextNumber() const;

    // The cache folder, or empty when it cannot be made (CacheError() says why): runs are then
    // measured without keeping their sound.
    QString CacheFolder() const;
    const QString& CacheError() const { return cacheError; }
    // Where run `number` keeps its sound while it is measured.
    QString SoundPathFor(int number) const;
    // A copy of the recording `file` in the cache folder, with the recording's time of its last
    // change, for a run opened from it; empty when it cannot be made.
    QString OwnCopyOf(const QString& file) const;
    // Removes the run folders in `base` (the cache folder) whose programs no longer run, and
    // returns how many it removed. A folder of a program that runs is left alone.
    static int RemoveStaleRunFolders(const QString& base);

    // The runs that a program which ended without saving them left in the cache, found when
    // this list was made; their folders stay locked by this program until recovered or
    // discarded.
    const std::vector<Run>& Recoverable() const { return recoverable; }
    // Takes the recoverable runs into the list (their sound moves into this list's folder; a
    // number already given becomes the next free one) and removes their old folders. Returns
    // how many it took.
    int Recover();
    void DiscardRecoverable();

    // Writes the journal of the running run `run` (its tables and sound so far); false when it
    // could not be written (the cache folder is full or gone: the run goes on all the same).
    bool JournalRunning(const Run& run) const;
    // The finished runs are in a document now: their journals go.
    void Saved();

    // Adds `run`, in the order of the numbers.
    KeptRun& Add(KeptRun run);
    // Puts `run` in place of the run of the same number (analysed again, or finished). A sound
    // file of the old version that the new one does not use is removed. False if there is no
    // such run.
    bool Replace(KeptRun run);
    // Removes run `number` and its sound file. False if there is no such run.
    bool Remove(int number);
    // Removes run `number` from the list and gives it back; its sound file stays (in the cache
    // folder until the list goes), so that the run can be added again.
    std::optional<KeptRun> Take(int number);
    // Removes the sound file of a run taken out for good (one in the cache folder only).
    void Discard(const KeptRun& run) const { RemoveSoundOf(run.run); }
    // Removes every run but the running one.
    void RemoveFinished();
    // Every run in place of the ones held, which go with their sound files.
    void ReplaceAll(std::vector<KeptRun> newRuns);
    // The finished runs, for the document, each with its sound's encoding where it is done.
    std::vector<Run> FinishedRuns() const;
    // How far the encoding of the finished runs' sound got: a save waits for it (a run whose
    // encoding failed is encoded by the save).
    SoundEncodings::Progress Encoding() const;

    // A run read from a document with its sound's header alone checked (sound.checked false) has
    // its sound decoded to the end in the background, one run after the other; `notify` is called
    // on the checking thread each time a check ends, and SettleCheckedSounds then takes what the
    // checks found into the runs. A run found damaged is marked (its soundWarning says why) and
    // its sound file goes; one found whole has its sound at hand.
    void OnSoundChecked(std::function<void()> notify) { checks->OnChecked(std::move(notify)); }
    struct SettledSound {
        int number = 0;
        QString problem;  // empty: the run's sound is whole
    };
    std::vector<SettledSound> SettleCheckedSounds();
    // Run `number`'s sound is checked before the others still waiting.
    void PreferSoundCheck(int number);

    // A run was added, finished, analysed again or deleted since the document was last
    // opened or saved.
    bool Modified() const { return modified; }
    void SetModified(bool value) { modified = value; }

  private:
    void RemoveSoundOf(const Run& run) const;
    // Starts encoding a finished run's sound for the document, unless it is encoded as it is,
    // and checking a sound read from a document to the end, unless it is checked.
    void BeginEncoding(const KeptRun& run) const;
    // The run's journal, for a finished run whose sound is in the cache folder.
    void Journal(const KeptRun& run) const;
    // Finds the run folders in `base` whose programs ended: those with journals are kept
    // (locked) for recovery, the others removed.
    void CollectStaleRunFolders(const QString& base);

    std::unique_ptr<QTemporaryDir> cache;
    std::unique_ptr<QLockFile> ownerLock;  // held while the folder is in use
    // A finished run's sound, encoded in the background into the cache folder as a document
    // keeps it. Null without a cache folder.
    std::unique_ptr<SoundEncodings> encodings;
    std::unique_ptr<SoundChecks> checks = std::make_unique<SoundChecks>();
    QString cacheError;
    std::vector<KeptRun> runs;
    bool modified = false;
    // Left by programs that ended without saving: the runs, and the folders with their locks.
    std::vector<Run> recoverable;
    struct StaleFolder {
        QString path;
        std::unique_ptr<QLockFile> lock;  // null for a folder of a version that locked none
    };
    std::vector<StaleFolder> staleFolders;
};

// The run's line in the list: "Run 3 · 14:02 · 2 min 10 s · 57 passages", with the
// sound's state where it is not whole.
QString RunLabel(const KeptRun& run);

}  // namespace sonotime
