#include "SonotimeDocument.h"

#include <QFileInfo>

#include "DocumentFile.h"
#include "FileReplacement.h"

namespace sonotime {

void SonotimeDocument::OnNewDocument() {
    path.clear();
    stamp.reset();
    quantity = {};
    runs.RemoveFinished();
    // A run being measured is not in any file yet.
    runs.SetModified(!runs.Empty());
}

QString SonotimeDocument::OnOpenDocument(const QString& file) {
    // Each run's sound is checked by its header here and decoded to the end in the background
    // (RunList): hours of sound open in a moment, and a damaged one is said once it is found.
    DocumentFile::Opened opened = DocumentFile::Open(
        file.toStdString(), runs.CacheFolder().toStdString(), DocumentFile::SoundCheck::Header);
    if (!opened.error.empty()) {
        return QString::fromStdString(opened.error);
    }
    std::vector<KeptRun> read;
    read.reserve(opened.runs.size());
    for (Run& run : opened.runs) {
        KeptRun kept;
        if (!run.soundDamage.empty()) {
            kept.soundWarning = QString::fromStdString(run.soundDamage);
        } else if (!run.soundComplete) {
            kept.soundWarning = QStringLiteral("the keeping ended before the run did");
        }
        kept.run = std::move(run);
        read.push_back(std::move(kept));
    }
    runs.ReplaceAll(std::move(read));
    quantity = opened.quantity;
    runs.SetModified(false);
    path = QFileInfo(file).absoluteFilePath();
    stamp = opened.stamp;
    // New files of saves of this document that were interrupted (a crash, a kill) go now.
    RemoveSaveLeftovers(file.toStdString());
    return {};
}

bool SonotimeDocument::ChangedElsewhere(const QString& file) const {
    return stamp && QFileInfo(file).absoluteFilePath() == path && StampOf(file.toStdString()) &&
           ChangedSince(file.toStdString(), *stamp);
}

QString SonotimeDocument::OnSaveDocument(const QString& file, bool replaceChanged,
                                         const WriteRunner& runWrite) {
    const std::vector<Run> finished = runs.FinishedRuns();
    const bool ownFile = QFileInfo(file).absoluteFilePath() == path;
    const FileStamp* unchangedSince = ownFile && stamp && !replaceChanged ? &*stamp : nullptr;
    const std::function<std::string()> write = [&] {
        return DocumentFile::Save(file.toStdString(), finished, unchangedSince, quantity);
    };
    if (const std::string error = runWrite ? runWrite(write) : write(); !error.empty()) {
        return QString::fromStdString(error);
    }
    path = QFileInfo(file).absoluteFilePath();
    stamp = StampOf(file.toStdString());
    runs.Saved();
    runs.SetModified(finished.size() != runs.Runs().size());
    return {};
}

QString SonotimeDocument::Title() const {
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

}  // namespace sonotime
