/*
 * Shows a Markdown guide from the application's resources in a text browser that fills a dialog,
 * and narrows the pictures that are too wide for it. The constructor sets the search path before
 * it calls FitPictures, because the pictures are loaded through the browser by their relative
 * names. Fitting comes after the text is set, since it walks the finished document. If the guide
 * cannot be opened, one plain sentence takes its place.
 */
#include "HelpWindow.h"

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

namespace sonotime {
namespace {

constexpr int PictureWidth = 720;  // pixels: the widest picture, about the text's width
const QSize WindowSize(900, 720);
constexpr int DocumentMargin = 14;  // pixels around the text

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sonotime Help"));
    setObjectName(QStringLiteral("helpWindow"));
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("guide"));
    browser->setOpenExternalLinks(true);
    browser->document()->setDocumentMargin(DocumentMargin);
    // The guide's pictures are named relative to it.
    browser->setSearchPaths({QString::fromLatin1(GuideFolder)});
    QFile guide(QString::fromLatin1(GuidePath));
    if (guide.open(QIODevice::ReadOnly)) {
        browser->setMarkdown(QString::fromUtf8(guide.readAll()));
    } else {
        browser->setPlainText(QStringLiteral("The user guide is missing from this build."));
    }
    FitPictures();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(WindowSize);
}

// Goes through the text fragment by fragment; a fragment whose character format is not an image
// format is passed over.
void HelpWindow::FitPictures() {
    QTextDocument* document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            QTextImageFormat format = part.charFormat().toImageFormat();
            if (!format.isValid()) {
                continue;
            }
            const QVariant picture =
                browser->loadResource(QTextDocument::ImageResource, QUrl(format.name()));
            // A file comes as its bytes, a picture already loaded as an image.
            const QImage image = picture.canConvert<QImage>()
                                     ? picture.value<QImage>()
                                     : QImage::fromData(picture.toByteArray());
            // A null image stands for a picture that could not be loaded or decoded; it keeps its
            // format, and its width is never used as a divisor.
            if (image.isNull() || image.width() <= PictureWidth) {
                continue;
            }
            // Only the displayed size changes, in proportion: a picture of 1440 by 900 is shown at
            // 720 by 450.
            format.setWidth(PictureWidth);
            format.setHeight(double(image.height()) * PictureWidth / image.width());
            // A fragment is a read-only view of the text, so the new format goes in through a
            // cursor that selects exactly its characters.
            QTextCursor cursor(document);
            cursor.setPosition(part.position());
            cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

}  // namespace sonotime
