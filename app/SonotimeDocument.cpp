/*
 * Moves runs between the session's run list and a document file. Opening and saving both do the
 * step that can fail first, and touch the path, the list and the modified flag only once it has
 * succeeded.
 */
#include "SonotimeDocument.h"

#include <QFileInfo>

#include "DocumentFile.h"

namespace sonotime {

void SonotimeDocument::OnNewDocument() {
    path.clear();
    runs.RemoveFinished();
    // A run being measured is not in any file yet.
    runs.SetModified(!runs.Empty());
}

QString SonotimeDocument::OnOpenDocument(const QString& file) {
    DocumentFile::Opened opened =
        DocumentFile::Open(file.toStdString(), runs.CacheFolder().toStdString());
    if (!opened.error.empty()) {
        return QString::fromStdString(opened.error);
    }
    std::vector<KeptRun> read;
    read.reserve(opened.runs.size());
    for (Run& run : opened.runs) {
        KeptRun kept;
        if (!run.soundComplete) {
            kept.soundWarning = QStringLiteral("the keeping ended before the run did");
        }
        // Moved only after soundComplete has been read; `run` is not used again.
        kept.run = std::move(run);
        read.push_back(std::move(kept));
    }
    runs.ReplaceAll(std::move(read));
    runs.SetModified(false);
    // Kept absolute, so a later change of working directory cannot redirect it.
    path = QFileInfo(file).absoluteFilePath();
    return {};
}

QString SonotimeDocument::OnSaveDocument(const QString& file) {
    const std::vector<Run> finished = runs.FinishedRuns();
    if (const std::string error = DocumentFile::Save(file.toStdString(), finished);
        !error.empty()) {
        return QString::fromStdString(error);
    }
    path = QFileInfo(file).absoluteFilePath();
    // A run still being measured is not written: with three runs, one unfinished, 2 != 3 leaves
    // the document modified.
    runs.SetModified(finished.size() != runs.Runs().size());
    return {};
}

QString SonotimeDocument::Title() const {
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

}  // namespace sonotime
