/*
 * Builds the set of modal Qt dialogs and holds the one instance the program shares. QtDialogs()
 * fills each std::function member with a lambda that creates its dialog on the stack, blocks in
 * exec() and turns the outcome into a plain value. Current() keeps such a set in a static, so
 * callers reach the dialogs through its members. A cancelled file dialog comes back as an empty
 * QString.
 */
#include "UserPrompts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>

namespace sonotime {
namespace {

// The document names no extension, so the dialogs offer every file.
const char* const AllFilesFilter = "All Files (*.*)";

// Offers every file under the filter "All Files (*.*)". Qt matches "*.*" literally and would
// hide names without a dot, so the dialog's file list is told to match everything while the
// filter keeps the text the user knows.
void ShowEveryFile(QFileDialog& dialog) {
    // The file list can only be reached in Qt's own dialog; a native one has no QFileSystemModel
    // child for findChild to return.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QString::fromLatin1(AllFilesFilter));
    const auto matchEverything = [&dialog] {
        if (auto* files = dialog.findChild<QFileSystemModel*>()) {
            files->setNameFilters({});
        }
    };
    matchEverything();
    // Choosing a filter makes the dialog put that filter's patterns back on the model, so they are
    // cleared again after each selection.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, matchEverything);
}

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
        ShowEveryFile(dialog);
        // value(0) gives an empty string even if the accepted list is empty, where indexing would
        // be out of range.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.chooseFileToSave = [](QWidget* parent, const QString& suggestedName) {
        QFileDialog dialog(parent, QStringLiteral("Save As"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        ShowEveryFile(dialog);
        dialog.selectFile(suggestedName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.chooseSoundToSave = [](QWidget* parent, const QString& suggestedName) {
        QFileDialog dialog(parent, QStringLiteral("Save recording as"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(
            {QStringLiteral("WAV sound (*.wav)"), QStringLiteral("FLAC sound (*.flac)")});
        // The filter chosen gives a name without an ending its own.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             // For example, "FLAC sound (*.flac)" contains "flac", so a typed
                             // "run" becomes "run.flac"; a name that already has an ending keeps
                             // it.
                             dialog.setDefaultSuffix(filter.contains(QLatin1String("flac"))
                                                         ? QStringLiteral("flac")
                                                         : QStringLiteral("wav"));
                         });
        // filterSelected is not emitted for the filter shown at first, so the suffix for WAV, the
        // first in the list, is set here.
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        dialog.selectFile(suggestedName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.askToSaveChanges = [](QWidget* parent, const QString& documentName) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonotime"),
                        QStringLiteral("Save changes to %1?").arg(documentName),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        switch (box.exec()) {
            case QMessageBox::Save:
                return SaveChoice::Save;
            case QMessageBox::Discard:
                return SaveChoice::Discard;
            // Escape or closing the box counts as its Cancel button, so only an explicit choice
            // saves or discards.
            default:
                return SaveChoice::Cancel;
        }
    };
    return prompts;
}

UserPrompts& UserPrompts::Current() {
    // Built on the first call and returned by reference, so a member replaced through it stays
    // replaced for later callers.
    static UserPrompts prompts = QtDialogs();
    return prompts;
}

}  // namespace sonotime
