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
    if (area.isEmpty()) {
        return;
    }
    // Kept between paints (they all run on the user-interface thread): ten paints a second of
    // the same area reuse one image.
    static QImage image;
    PrepareAreaImage(image, area, widget.devicePixelRatioF());
    ImagePaintTarget target(image, area);
    const Rect client{0, 0, widget.width(), widget.height()};
    Rect unusedPrintRect;
    if (!painter.DrawDisplay(target, view, client, unusedPrintRect)) {
        return;
    }
    target.EndPaint();
    QPainter screen(&widget);
    screen.drawImage(area.topLeft(), image);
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
