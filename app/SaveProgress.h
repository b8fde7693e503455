#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QProgressDialog;
class QWidget;

namespace sonotime {

class RunList;

// What a save waits for, behind one progress dialog over the window, so that the window never
// hangs for longer than the dialog shows: the runs' sound still being encoded in the background
// (with Cancel, which saves nothing), then the writing of the file on a thread of its own (the
// dialog then shows only once the writing takes a moment).
class SaveProgress {
  public:
    SaveProgress(QWidget* window, const QString& fileName);
    ~SaveProgress();
    SaveProgress(const SaveProgress&) = delete;
    SaveProgress& operator=(const SaveProgress&) = delete;

    // Waits until no finished run of `runs` has its sound being encoded. False when the user
    // chose Cancel.
    bool WaitForEncoding(const RunList& runs);
    // Runs `write` on a thread of its own and gives its result once it ended; the window's
    // events go on meanwhile, its input held off by the dialog.
    std::string Write(const std::function<std::string()>& write);

  private:
    QProgressDialog& Dialog(const QString& label, bool cancellable, int showAfterMs);

    QWidget* window;
    QString fileName;
    QPointer<QProgressDialog> dialog;
};

}  // namespace sonotime
