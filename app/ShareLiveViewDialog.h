#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QTimer;

namespace sonotime {

class LiveSharing;

// File > "Share live view…": the page's addresses (each address of this machine on a network,
// with the port and the access token), the token alone, a QR code of the first address, how many
// devices watch, and Stop, which ends the sharing. Closing the dialog leaves the sharing on.
class ShareLiveViewDialog : public QDialog {
    Q_OBJECT

  public:
    ShareLiveViewDialog(LiveSharing& sharing, QWidget* parent = nullptr);

    // Shows the sharing as it is now: addresses, token, code, viewers.
    void UpdateFromSharing();
    QString ViewerText() const;

  private:
    LiveSharing& sharing;
    QListWidget* addresses = nullptr;
    QLabel* token = nullptr;
    QLabel* code = nullptr;
    QLabel* viewers = nullptr;
    QTimer* viewerTimer = nullptr;
};

}  // namespace sonotime
