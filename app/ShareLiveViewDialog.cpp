/*
 * Shows where browsers can watch the shown run and lets the user end the sharing.
 * UpdateFromSharing fills the widgets from the LiveSharing object, at construction and again on
 * its sharingChanged signal. Choosing an address in the list redraws the code, and a timer renews
 * the viewer count in between.
 */
#include "ShareLiveViewDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "LiveSharing.h"
#include "QrCodeImage.h"

namespace sonotime {

ShareLiveViewDialog::ShareLiveViewDialog(LiveSharing& sharing, QWidget* parent)
    : QDialog(parent), sharing(sharing) {
    setWindowTitle(QStringLiteral("Share live view"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Browsers on this network can watch the shown run, read-only, at one of these "
        "addresses. Scan the code with a phone, or type the address with its token."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    addresses = new QListWidget;
    addresses->setSelectionMode(QAbstractItemView::SingleSelection);
    addresses->setMaximumHeight(110);
    layout->addWidget(addresses);
    token = new QLabel;
    token->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(token);
    code = new QLabel;
    code->setAlignment(Qt::AlignCenter);
    layout->addWidget(code);
    viewers = new QLabel;
    layout->addWidget(viewers);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* stop =
        buttons->addButton(QStringLiteral("&Stop sharing"), QDialogButtonBox::DestructiveRole);
    connect(stop, &QPushButton::clicked, this, [this] {
        // Written with this-> because the constructor's parameter has the same name and is not
        // captured: the lambda has to reach the member.
        this->sharing.Stop();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The chosen address becomes the code, so a phone can take the one its network reaches.
    connect(addresses, &QListWidget::currentTextChanged, this, [this](const QString& address) {
        const QImage image = QrCodeImage(address, 6);
        code->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    });
    // Polled each second, so the count shown does not wait for sharingChanged.
    viewerTimer = new QTimer(this);
    viewerTimer->setInterval(1000);
    connect(viewerTimer, &QTimer::timeout, this, [this] { viewers->setText(ViewerText()); });
    viewerTimer->start();
    connect(&sharing, &LiveSharing::sharingChanged, this, &ShareLiveViewDialog::UpdateFromSharing);
    UpdateFromSharing();
}

QString ShareLiveViewDialog::ViewerText() const {
    // Asked first, so the server is consulted only while the sharing is on.
    if (!sharing.Sharing()) {
        return QStringLiteral("Not sharing.");
    }
    const int count = sharing.Server().Viewers();
    return count == 1 ? QStringLiteral("1 device watches.")
                      : QStringLiteral("%1 devices watch.").arg(count);
}

void ShareLiveViewDialog::UpdateFromSharing() {
    addresses->clear();
    addresses->addItems(sharing.Addresses());
    token->setText(sharing.Sharing() ? QStringLiteral("Access token: %1 (new each time sharing "
                                                      "starts)")
                                           .arg(sharing.Server().Token())
                                     : QString());
    // The list was just emptied and filled, so choosing row 0 changes the current text and the
    // constructor's handler draws the code. With no address there is no row to choose, and the old
    // code is wiped here.
    if (addresses->count() > 0) {
        addresses->setCurrentRow(0);
    } else {
        code->clear();
    }
    viewers->setText(ViewerText());
}

}  // namespace sonotime
