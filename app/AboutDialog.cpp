/*
 * Builds the whole dialog in the constructor as one row: icon, version text and an OK button that
 * closes it through accept. The child widgets belong to the dialog, which deletes them.
 */
#include "AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ProgramVersion.h"

namespace sonotime {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Sonotime"));
    auto* layout = new QHBoxLayout(this);
    // A fixed box, as small as its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("programIcon"));
    // The style decides the size, so the icon is as large as those in message boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QIcon programIcon = QApplication::windowIcon();
    if (!programIcon.isNull()) {
        // The size is in logical pixels; the ratio keeps the icon sharp on a scaled screen.
        icon->setPixmap(programIcon.pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
    }
    // Set even without an icon, so the text keeps its place.
    icon->setFixedSize(iconSize, iconSize);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* version =
        new QLabel(QStringLiteral("Sonotime Version %1").arg(QLatin1String(ProgramVersion)), this);
    version->setObjectName(QStringLiteral("versionText"));
    layout->addWidget(version, 1, Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

}  // namespace sonotime
