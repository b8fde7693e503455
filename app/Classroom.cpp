/*
 * Shows the current run to others in two ways, shared live and in a presentation window. Both are
 * given the same callback to Shown, so they ask for the run when they need it, and the session's
 * signals lead to Refresh, which tells them that something changed.
 */
#include "Classroom.h"

#include <QMessageBox>
#include <QWidget>

#include "LiveSharing.h"
#include "PresentationWindow.h"
#include "RunList.h"
#include "ShareLiveViewDialog.h"
#include "SonotimeSession.h"

namespace sonotime {

Classroom::Classroom(SonotimeSession& session, const RunList& runs, QWidget* window)
    : QObject(window), session(session), runs(runs), window(window) {
    sharing = new LiveSharing(
        session.GateA(), session.GateB(), session.Capture(), [this] { return Shown(); }, this);
    presentation = new PresentationWindow(
        session.GateA(), session.GateB(), session.Capture(), [this] { return Shown(); }, window);
    presentation->hide();
    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&SonotimeSession::valuesArrived, &SonotimeSession::shownDataChanged,
                        &SonotimeSession::runsChanged, &SonotimeSession::runStateChanged}) {
        connect(&session, signal, this, &Classroom::Refresh);
    }
}

Classroom::~Classroom() = default;

ShownRun Classroom::Shown() const {
    const int number = session.ShownRun();
    const KeptRun* kept = runs.Find(number);
    if (kept == nullptr) {
        // The session's number may match no kept run; the views then get an empty ShownRun.
        return {};
    }
    return {number, RunLabel(*kept), &kept->run, !kept->running};
}

void Classroom::Refresh() {
    sharing->Refresh();
    if (presentation->isVisible()) {
        presentation->update();
    }
}

QString Classroom::StartSharing(std::optional<quint16> port) {
    return sharing->Start(port);
}

void Classroom::ShowShareDialog() {
    if (!sharing->Sharing()) {
        // Start returns the error text, empty on success. On failure the dialog is not opened.
        if (const QString error = sharing->Start(); !error.isEmpty()) {
            QMessageBox::warning(window, QStringLiteral("Share live view"),
                                 QStringLiteral("The live view cannot be shared: %1.").arg(error));
            return;
        }
    }
    // Created on first use and then reused, so it has to be brought up to date before each
    // showing.
    if (shareDialog == nullptr) {
        shareDialog = new ShareLiveViewDialog(*sharing, window);
    }
    shareDialog->UpdateFromSharing();
    shareDialog->show();
    shareDialog->raise();
    shareDialog->activateWindow();
}

void Classroom::TogglePresentation() {
    if (presentation->isVisible()) {
        // The pointer is used again after closing, so the window must not delete itself on close.
        presentation->close();
        return;
    }
    presentation->ShowOn(window);
}

// Null while hidden, although the window exists from construction on.
PresentationWindow* Classroom::Presentation() const {
    return presentation->isVisible() ? presentation : nullptr;
}

}  // namespace sonotime
