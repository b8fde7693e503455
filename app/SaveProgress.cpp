/*
 * Keeps the window responsive during a save by running local event loops that a short timer
 * checks: first until the runs' encodings are done or the user cancels, then until a writer thread
 * raises its flag. Both waits share one dialog, made on first need and set up anew by Dialog for
 * each.
 */
#include "SaveProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "RunList.h"

namespace sonotime {
namespace {

// How often the dialog looks at the encodings and the writing.
constexpr int PollMilliseconds = 30;
// A write shorter than this shows no dialog.
constexpr int WriteDialogDelayMilliseconds = 400;

}  // namespace

SaveProgress::SaveProgress(QWidget* window, const QString& fileName)
    : window(window), fileName(fileName) {}

SaveProgress::~SaveProgress() {
    // The dialog may already be gone with the window, its parent; the QPointer is then null and
    // the delete does nothing.
    delete dialog;
}

QProgressDialog& SaveProgress::Dialog(const QString& label, bool cancellable, int showAfterMs) {
    if (dialog == nullptr) {
        dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 1000, window);
        dialog->setObjectName(QStringLiteral("saveProgress"));
        dialog->setWindowTitle(QStringLiteral("Sonotime"));
        dialog->setWindowModality(Qt::WindowModal);
        // Without these two the dialog would reset and hide itself on reaching 1000, even if the
        // wait still went on.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
    }
    dialog->setLabelText(label);
    // A null text takes the button away.
    dialog->setCancelButtonText(cancellable ? QStringLiteral("Cancel") : QString());
    dialog->setMinimumDuration(showAfterMs);
    dialog->setValue(0);
    return *dialog;
}

bool SaveProgress::WaitForEncoding(const RunList& runs) {
    if (runs.Encoding().encoding == 0) {
        return true;
    }
    QProgressDialog& progress =
        Dialog(QStringLiteral("Saving %1: encoding the runs' sound...").arg(fileName), true, 0);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const SoundEncodings::Progress now = runs.Encoding();
        progress.setValue(static_cast<int>(now.fraction * 1000));
        if (now.encoding == 0) {
            loop.quit();
        }
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start(PollMilliseconds);
    loop.exec();
    return !progress.wasCanceled();
}

std::string SaveProgress::Write(const std::function<std::string()>& write) {
    QProgressDialog& progress =
        Dialog(QStringLiteral("Saving %1...").arg(fileName), false, WriteDialogDelayMilliseconds);
    progress.setRange(0, 0);  // how far a write got is not known: the bar only moves
    std::atomic<bool> done{false};
    std::string result;
    std::thread writer([&] {
        // The result is stored before the flag is raised and read after the join, so the two
        // threads never touch it at once.
        result = write();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
        }
    });
    poll.start(PollMilliseconds);
    loop.exec();
    writer.join();
    progress.hide();
    return result;
}

}  // namespace sonotime
