#include "DisplayOutput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

namespace sonotime {

void PaintDisplayOnWidget(QWidget& widget, const QRect& area, DisplayPainter& painter,
                          const ViewState& view) {
    (void)widget;
    (void)area;
    (void)painter;
    (void)view;
}

void PrintDisplay(QPrinter& printer, DisplayPainter& painter, const ViewState& view) {
    (void)printer;
    (void)painter;
    (void)view;
}

void PutTextOnClipboard(std::string& text) {
    text += ' ';
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

}  // namespace sonotime
