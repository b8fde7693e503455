#pragma once

#include "ExportDialog.h"

#include <QString>
#include <functional>

class QWidget;

namespace sonotime {

// The places where the window waits for the user outside its own widgets: message boxes and the
// file dialogs. They go through here so that a test can answer them without blocking.
struct UserPrompts {
    // A modal message box with one OK button.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // The file to open, chosen beginning in `folder`, or empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& folder)> chooseFileToOpen;
    // The file to save under, or empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseFileToSave;
    // The sound file (.wav or .flac) to save a run's sound in, or empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseSoundToSave;
    // File > Export...: what to write (ExportDialog) and the file to write it to; an empty path
    // when the user cancels. `suggestedName` is a path without an ending: the format chosen
    // gives it its own.
    struct ExportRequest {
        QString path;
        ExportChoice choice;
    };
    std::function<ExportRequest(QWidget* parent, bool hasShownRun, const QString& suggestedName)>
        chooseExport;
    // A question with Yes and No, before a save would replace what someone else wrote or keeps
    // as it is; true for Yes.
    std::function<bool(QWidget* parent, const QString& question)> askYesNo;
    // "Save changes to NAME?" before the document's runs would be lost.
    enum class SaveChoice { Save, Discard, Cancel };
    std::function<SaveChoice(QWidget* parent, const QString& documentName)> askToSaveChanges;
    // "Recover 2 runs from 14:05?" at the start after a crash: true to take them back, false to
    // let them go.
    std::function<bool(QWidget* parent, const QString& question)> askToRecover;

    // The prompts in use: Qt's message box and file dialogs unless replaced.
    static UserPrompts& Current();
    static UserPrompts QtDialogs();
};

}  // namespace sonotime
