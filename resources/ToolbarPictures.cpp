/*
 * Builds resource paths; a name is passed with its length because a view need not end in a null
 * character.
 */
#include "ToolbarPictures.h"

namespace sonotime {

QString ToolbarPicturePath(std::string_view name) {
    return QStringLiteral(":/icons/toolbar/%1.svg")
        .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

QString ProgramIconPath() {
    return QStringLiteral(":/icons/sonotime.svg");
}

}  // namespace sonotime
