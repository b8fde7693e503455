#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "ShownRun.h"

class QWidget;

namespace sonotime {

class LiveSharing;
class PresentationWindow;
class RunList;
class ShareLiveViewDialog;
class SonotimeSession;

// What the window offers a class: the live view shared with browsers (File > "Share live
// view...") and the presentation screen (View > Presentation). Both show the session's shown run
// and follow it as it changes.
class Classroom : public QObject {
    Q_OBJECT

  public:
    Classroom(SonotimeSession& session, const RunList& runs, QWidget* window);
    ~Classroom() override;

    LiveSharing& Sharing() { return *sharing; }
    // Starts sharing unless it runs and shows the dialog. A failure to start is reported.
    void ShowShareDialog();
    // Starts sharing at `port` (see LiveSharing::Start); why not, or empty.
    QString StartSharing(std::optional<quint16> port);
    // Fills the screen with the presentation, or returns from it.
    void TogglePresentation();
    // The presentation window while it is shown, else null.
    PresentationWindow* Presentation() const;
    // The dialog once it was shown, else null.
    ShareLiveViewDialog* ShareDialog() const { return shareDialog; }

  private:
    ShownRun Shown() const;
    void Refresh();

    SonotimeSession& session;
    const RunList& runs;
    QWidget* window;
    LiveSharing* sharing = nullptr;
    PresentationWindow* presentation = nullptr;
    ShareLiveViewDialog* shareDialog = nullptr;
};

}  // namespace sonotime
