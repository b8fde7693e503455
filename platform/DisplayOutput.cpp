#include "DisplayOutput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include "ClipboardText.h"
#include "ImagePaintTarget.h"
#include "QtDrawingSurface.h"
#include "SurfacePaintTarget.h"

namespace sonotime {

void PaintDisplayOnWidget(QWidget& widget, const QRect& area, DisplayPainter& painter,
                          const ViewState& view) {
    const QRect client = widget.rect();
    if ((area & client).isEmpty()) {
        return;
    }
    // The picture reaches one unit beyond the area on each side: on a high-density screen Qt
    // clips a thin line at an image's border by a device pixel more or less than it would
    // inside, and only the inner part is shown.
    const QRect drawn = area.adjusted(-1, -1, 1, 1) & client;
    // Kept between paints (they all run on the user-interface thread): ten paints a second of
    // the same area reuse one image.
    static QImage image;
    const qreal ratio = widget.devicePixelRatioF();
    PrepareAreaImage(image, drawn, ratio);
    ImagePaintTarget target(image, drawn);
    Rect unusedPrintRect;
    if (!painter.DrawDisplay(target, view, Rect{0, 0, client.width(), client.height()},
                             unusedPrintRect)) {
        return;
    }
    const QRect shown = area & client;
    const QRectF source((shown.topLeft() - drawn.topLeft()) * ratio, shown.size() * ratio);
    QPainter screen(&widget);
    screen.drawImage(QRectF(shown), image, source);
}

void PrintDisplay(QPrinter& printer, DisplayPainter& painter, const ViewState& view) {
    QPainter page;
    if (!page.begin(&printer)) {
        return;
    }
    QtDrawingSurface surface(page, true);
    SurfacePaintTarget target(surface);
    // The page's drawing rectangle, origin at the top left of its printable area.
    Rect printRect{0, 0, printer.width(), printer.height()};
    painter.DrawDisplay(target, view, printRect, printRect);
    page.end();
}

void PutTextOnClipboard(std::string& text) {
    FinishClipboardText(text, DecimalSeparatorOf(QLocale::system()));
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace sonotime
