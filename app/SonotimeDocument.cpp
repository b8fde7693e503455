#include "SonotimeDocument.h"

#include <QFile>
#include <QFileInfo>

namespace sonotime {

QString SonotimeDocument::OnOpenDocument(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        return QStringLiteral("Cannot open %1: the file does not exist.").arg(file);
    }
    if (info.isDir()) {
        return QStringLiteral("Cannot open %1: it is a folder, not a file.").arg(file);
    }
    if (!info.isReadable()) {
        return QStringLiteral("Cannot open %1: permission to read it is denied.").arg(file);
    }
    path = info.absoluteFilePath();
    return {};
}

QString SonotimeDocument::OnSaveDocument(const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("Cannot save %1: %2.").arg(file, out.errorString());
    }
    out.close();
    path = QFileInfo(file).absoluteFilePath();
    return {};
}

QString SonotimeDocument::Title() const {
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

}  // namespace sonotime
