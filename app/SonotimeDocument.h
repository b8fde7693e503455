#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "FileStamp.h"
#include "VariedQuantity.h"

#include "RunList.h"

namespace sonotime {

// The document: the runs of a session and the file they were opened from or saved to (see
// DocumentFile). Adding, finishing or deleting a run modifies it; saving or opening makes it
// unmodified again.
class SonotimeDocument {
  public:
    // A new, untitled document: the finished runs go, a run being measured stays.
    void OnNewDocument();
    // Reads `file` as a document and takes its runs in place of the ones held. Returns an
    // empty string, or why the file cannot be opened; nothing changes then.
    QString OnOpenDocument(const QString& file);
    // Writes every finished run into `file` (a document without runs is a file of 0 bytes)
    // and takes `file` as the document's name. Returns an empty string, or why it failed; the
    // file is then as it was. Unless `replaceChanged`, the document's own file is not replaced
    // once another window or program has saved it since it was opened or saved here.
    // `runWrite` runs the writing of the file and gives its result (the window's runs it behind
    // a progress dialog); without one it runs here.
    using WriteRunner = std::function<std::string(const std::function<std::string()>&)>;
    QString OnSaveDocument(const QString& file, bool replaceChanged = false,
                           const WriteRunner& runWrite = {});
    // True when `file` is the document's own file and another save replaced it since it was
    // opened or saved here: saving now would drop what that save wrote.
    bool ChangedElsewhere(const QString& file) const;

    // "Untitled", or the file's name.
    QString Title() const;
    const QString& PathName() const { return path; }
    bool Modified() const { return runs.Modified(); }

    RunList& Runs() { return runs; }
    const RunList& Runs() const { return runs; }

    // The quantity the runs vary, kept with them in the file; empty when none is chosen.
    const VariedQuantity& Quantity() const { return quantity; }
    // Takes `chosen` (checked by the caller: VariedQuantity::Problem) and marks the document
    // modified when it differs.
    void SetQuantity(const VariedQuantity& chosen) {
        if (chosen != quantity) {
            quantity = chosen;
            runs.SetModified(true);
        }
    }

  private:
    QString path;
    VariedQuantity quantity;
    std::optional<FileStamp> stamp;  // the file as it was opened or saved here
    RunList runs;
};

}  // namespace sonotime
