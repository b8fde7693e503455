#include "DrawingFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "QtDrawingSurface.h"

namespace sonotime {

QString WhyNoFileCanBeMade(const QString& path) {
    const QFileInfo file(path);
    if (!file.absoluteDir().exists()) {
        return QString("the folder \"%1\" does not exist").arg(file.absolutePath());
    }
    if (file.isDir()) {
        return "it is a folder";
    }
    return {};
}

namespace {

// QSvgGenerator and QPdfWriter only say that painting could not begin; find out why.
QString WhyNotWritable(const QString& path) {
    if (const QString reason = WhyNoFileCanBeMade(path); !reason.isEmpty()) {
        return reason;
    }
    const QFileInfo file(path);
    if (file.exists() && !file.isWritable()) {
        return "the file is write-protected";
    }
    return "the file could not be opened for writing";
}

}  // namespace

QImage PaintImage(QSize size, Color background, const DrawingFunction& draw) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    image.fill(ToQColor(background));
    QPainter painter(&image);
    QtDrawingSurface surface(painter);
    draw(surface, Rect{0, 0, size.width(), size.height()});
    return image;
}

QString WritePng(const QString& path, QSize size, Color background, const DrawingFunction& draw) {
    if (size.width() <= 0 || size.height() <= 0) {
        return QString("Cannot write \"%1\": the image size %2 x %3 is empty.")
            .arg(path)
            .arg(size.width())
            .arg(size.height());
    }
    const QImage image = PaintImage(size, background, draw);
    if (image.isNull()) {
        return QString("Cannot write \"%1\": there is not enough memory for an image of %2 x %3.")
            .arg(path)
            .arg(size.width())
            .arg(size.height());
    }
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        return QString("Cannot write \"%1\": %2.").arg(path, writer.errorString());
    }
    return {};
}

QString WriteSvg(const QString& path, QSize size, Color background, const DrawingFunction& draw) {
    if (size.width() <= 0 || size.height() <= 0) {
        return QString("Cannot write \"%1\": the picture size %2 x %3 is empty.")
            .arg(path)
            .arg(size.width())
            .arg(size.height());
    }
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle("Sonotime");
    QPainter painter;
    if (!painter.begin(&generator)) {
        return QString("Cannot write \"%1\": %2.").arg(path, WhyNotWritable(path));
    }
    painter.fillRect(QRect(QPoint(0, 0), size), ToQColor(background));
    QtDrawingSurface surface(painter);
    draw(surface, Rect{0, 0, size.width(), size.height()});
    painter.end();
    return {};
}

QString WritePdf(const QString& path, const DrawingFunction& draw) {
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    writer.setTitle("Sonotime");
    QPainter painter;
    if (!painter.begin(&writer)) {
        return QString("Cannot write \"%1\": %2.").arg(path, WhyNotWritable(path));
    }
    QtDrawingSurface surface(painter, true);
    draw(surface, Rect{0, 0, writer.width(), writer.height()});
    painter.end();
    return {};
}

}  // namespace sonotime
