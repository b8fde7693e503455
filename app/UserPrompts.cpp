/*
 * Fills a table of callable prompts with modal Qt dialogs, so that callers ask the user through
 * plain functions and get plain values back. Each prompt builds its dialog on the stack, blocks in
 * exec() and turns the outcome into a path, a bool or an enum value; a cancelled file prompt gives
 * an empty path. QtDialogs() makes a fresh table, while Current() keeps the one the program shares
 * and hands it out by reference. The open and document save dialogs share OfferFilters(), which
 * adds the choice to show everything.
 */
#include "UserPrompts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>

namespace sonotime {
namespace {

// Filters are recognised by their whole text in the filterSelected handlers, so the list offered
// and the comparisons must use the same constant.
const char* const AllFilesFilter = "All Files (*.*)";
const char* const DocumentFilter = "Sonotime document (*.sonotime)";
// What Open reads: documents and the recordings libsndfile reads.
const char* const OpenableFilter =
    "Sonotime documents and recordings (*.sonotime *.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif "
    "*.aiff *.au *.caf *.w64 *.rf64)";

// Offers `filters`, the last "All Files (*.*)". Qt matches "*.*" literally and would hide names
// without a dot, so under that filter the dialog's file list is told to match everything while
// the filter keeps the text the user knows.
void OfferFilters(QFileDialog& dialog, QStringList filters) {
    // Only Qt's own dialog has the QFileSystemModel child looked up below; a native one would
    // leave nothing to adjust.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    filters << QString::fromLatin1(AllFilesFilter);
    dialog.setNameFilters(filters);
    const auto matchEverything = [&dialog](const QString& filter) {
        if (filter != QLatin1String(AllFilesFilter)) {
            return;
        }
        if (auto* files = dialog.findChild<QFileSystemModel*>()) {
            // An empty list lifts the name restriction, so a file called README shows too. For
            // another filter the early return leaves the dialog's own patterns in force.
            files->setNameFilters({});
        }
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, matchEverything);
}

}  // namespace

UserPrompts UserPrompts::QtDialogs() {
    UserPrompts prompts;
    // The parent may be null, as when main() reports a failed start; the box is then a window of
    // its own.
    prompts.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonotime"), text, QMessageBox::Ok,
                        parent);
        // exec() runs a nested event loop, so timers and other events are still handled while the
        // caller waits here.
        box.exec();
    };
    prompts.chooseFileToOpen = [](QWidget* parent, const QString& folder) {
        QFileDialog dialog(parent, QStringLiteral("Open"), folder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        OfferFilters(dialog, {QString::fromLatin1(OpenableFilter)});
        // value(0) gives an empty string for an empty list, where indexing would be out of range.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.chooseFileToSave = [](QWidget* parent, const QString& suggestedName) {
        QFileDialog dialog(parent, QStringLiteral("Save As"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        OfferFilters(dialog, {QString::fromLatin1(DocumentFilter)});
        // A name without an ending gets the document's; under "All Files" it stays as typed.
        dialog.setDefaultSuffix(QStringLiteral("sonotime"));
        // The signal comes only when the user picks a filter, so the suffix set just before covers
        // a dialog whose filter is never touched.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             dialog.setDefaultSuffix(filter == QLatin1String(DocumentFilter)
                                                         ? QStringLiteral("sonotime")
                                                         : QString());
                         });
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
                             // The match is case-sensitive and hits the pattern "*.flac", not the
                             // word "FLAC" before it.
                             dialog.setDefaultSuffix(filter.contains(QLatin1String("flac"))
                                                         ? QStringLiteral("flac")
                                                         : QStringLiteral("wav"));
                         });
        // Matches the WAV filter, which is listed first and so is the one selected at the start.
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        dialog.selectFile(suggestedName);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.chooseExport = [](QWidget* parent, bool hasShownRun, const QString& suggestedName) {
        // The choice stays for the next export while the program runs.
        static ExportChoice last;
        ExportDialog choose(hasShownRun, last, parent);
        if (choose.exec() != QDialog::Accepted) {
            return ExportRequest{};
        }
        // Stored before the file dialog opens, so cancelling there still keeps the format for next
        // time; cancelling the first dialog leaves the earlier choice alone.
        last = choose.Choice();
        QFileDialog dialog(parent, QStringLiteral("Export"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(ExportDialog::FilterOf(last.format));
        // Drops the leading dot, which the suggested name gets back below: with ".csv", the suffix
        // is "csv" and "run" becomes "run.csv".
        const std::string_view extension = ExportFormatExtension(last.format).substr(1);
        const QString suffix = QString::fromLatin1(extension.data(), extension.size());
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(suggestedName + QLatin1Char('.') + suffix);
        if (dialog.exec() != QDialog::Accepted) {
            return ExportRequest{};
        }
        return ExportRequest{dialog.selectedFiles().value(0), last};
    };
    prompts.askYesNo = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Sonotime"), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        // Enter alone must not agree to replacing something.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    prompts.askToSaveChanges = [](QWidget* parent, const QString& documentName) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonotime"),
                        QStringLiteral("Save changes to %1?").arg(documentName),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        // exec() returns the button pressed. Whatever is neither Save nor Discard counts as
        // Cancel, so changes are dropped only on an explicit Discard.
        switch (box.exec()) {
            case QMessageBox::Save:
                return SaveChoice::Save;
            case QMessageBox::Discard:
                return SaveChoice::Discard;
            default:
                return SaveChoice::Cancel;
        }
    };
    prompts.askToRecover = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Sonotime"), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setInformativeText(
            QStringLiteral("Sonotime ended without saving. No removes what it left for good."));
        // Unlike in askYesNo, Enter means Yes here, because No is the answer that cannot be
        // undone.
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    };
    return prompts;
}

UserPrompts& UserPrompts::Current() {
    // Built on the first call and kept until the program ends. A member assigned through the
    // reference stays replaced for every later caller until it is set again.
    static UserPrompts prompts = QtDialogs();
    return prompts;
}

}  // namespace sonotime
