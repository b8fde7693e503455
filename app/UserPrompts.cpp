#include "UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace sonotime {
namespace {

// The document names no extension, so the dialogs offer every file.
const char* const AllFilesFilter = "All Files (*.*)";

}  // namespace

UserPrompts UserPrompts::QtDialogs() {
    UserPrompts prompts;
    prompts.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonotime"), text, QMessageBox::Ok,
                        parent);
        box.exec();
    };
    prompts.chooseFileToOpen = [](QWidget* parent) {
        QFileDialog dialog(parent, QStringLiteral("Open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilter(QString::fromLatin1(AllFilesFilter));
        // "*.*" would hide names without a dot; the filter's text stays as the user knows it.
        dialog.setOption(QFileDialog::DontUseNativeDialog, false);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.chooseFileToSave = [](QWidget* parent, const QString& suggestedName) {
        QFileDialog dialog(parent, QStringLiteral("Save As"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QString::fromLatin1(AllFilesFilter));
        dialog.selectFile(suggestedName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    return prompts;
}

UserPrompts& UserPrompts::Current() {
    static UserPrompts prompts = QtDialogs();
    return prompts;
}

}  // namespace sonotime
