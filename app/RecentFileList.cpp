/*
 * Keeps the list of recent documents in step with the per-user settings. Load brings the former
 * place's entries over once and then fills the list; Add and Remove change the list and write it
 * back through Store. Load has to come before them, since Store overwrites the kept entries with
 * the list in memory.
 */
#include "RecentFileList.h"

#include <QFileInfo>
#include <QSettings>

namespace sonotime {
namespace {

const char* const Group = "Recent File List";
// Set once the former place's list has come over.
const char* const MovedKey = "MovedFromFormerPlace";

// The keys count from 1: index 0 is "File1".
QString EntryKey(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

// One spelling per file, so that opening it twice does not list it twice.
QString Canonical(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

void RecentFileList::Load() {
    QSettings settings(QString::fromLatin1(Organisation), QString::fromLatin1(Application));
    settings.beginGroup(QString::fromLatin1(Group));
    if (!settings.contains(QString::fromLatin1(MovedKey))) {
        // Once: the list earlier versions kept comes over, and the new place says so.
        QSettings former(QString::fromLatin1(FormerOrganisation), QString::fromLatin1(Application));
        former.beginGroup(QString::fromLatin1(Group));
        for (int i = 0; i < MaxEntries; ++i) {
            const QString path = former.value(EntryKey(i)).toString();
            // An entry the new place already has is kept.
            if (!path.isEmpty() && !settings.contains(EntryKey(i))) {
                settings.setValue(EntryKey(i), path);
            }
        }
        // Set even when nothing was found, so the former place is not searched again.
        settings.setValue(QString::fromLatin1(MovedKey), true);
    }
    files.clear();
    for (int i = 0; i < MaxEntries; ++i) {
        const QString path = settings.value(EntryKey(i)).toString();
        // Gaps and duplicates are passed over, so the list has neither.
        if (!path.isEmpty() && !files.contains(path)) {
            files.append(path);
        }
    }
}

void RecentFileList::Add(const QString& path) {
    const QString entry = Canonical(path);
    files.removeAll(entry);
    files.prepend(entry);
    while (files.size() > MaxEntries) {
        files.removeLast();
    }
    Store();
}

void RecentFileList::Remove(const QString& path) {
    // Loaded entries are not respelled, so the path is also removed as given.
    files.removeAll(path);
    files.removeAll(Canonical(path));
    Store();
}

void RecentFileList::Store() const {
    QSettings settings(QString::fromLatin1(Organisation), QString::fromLatin1(Application));
    settings.beginGroup(QString::fromLatin1(Group));
    for (int i = 0; i < MaxEntries; ++i) {
        if (i < files.size()) {
            settings.setValue(EntryKey(i), files[i]);
        } else {
            // A slot beyond the list is cleared, or the next Load would bring its old file back.
            settings.remove(EntryKey(i));
        }
    }
}

}  // namespace sonotime
