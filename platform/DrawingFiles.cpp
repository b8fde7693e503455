/*
 * Turns a caller's drawing function into a PNG, SVG or PDF file. Each writer sets up a paint
 * device of its kind, wraps the painter in a QtDrawingSurface and hands that to the function with
 * a drawing area that starts at 0, 0. PaintImage and PaintSvg do this for PNG and SVG and can be
 * used without a file. The finished bytes of all three kinds collect in memory and leave through
 * WriteWholeFile, so an existing file is truncated only once the whole picture is ready.
 */
#include "DrawingFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <memory>

#include "QtDrawingSurface.h"

namespace sonotime {

// The reasons begin in lower case and carry no full stop because the writers set them after the
// colon of their own sentence, which adds the stop.
QString WhyNoFileCanBeMade(const QString& path) {
    const QFileInfo file(path);
    // A relative path is resolved against the current directory first: for "out/a.svg" with no
    // "out" there, the message names the full path of "out", not the bare name.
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
    // Asked of an existing file only: a missing one is not writable either, and "write-protected"
    // would be the wrong reason for it.
    if (file.exists() && !file.isWritable()) {
        return "the file is write-protected";
    }
    return "the file could not be opened for writing";
}

// Writes the finished picture's bytes and closes the file, checking both: a full disk or a
// device that refuses the data shows only when the bytes are flushed. The picture is made in
// memory first, so that no library's own write error reaches the user.
QString WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString reason = WhyNoFileCanBeMade(path);
        // Both places are filled in one call, so a "%2" inside the path itself is not taken for
        // the place of the reason.
        return QString("Cannot write \"%1\": %2.")
            .arg(path, reason.isEmpty() ? file.errorString() : reason);
    }
    // A short count is a failure too, and then the flush is left out. The error text is taken
    // before the file is closed, since closing sets the error state anew.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    QString failure = written ? QString() : file.errorString();
    file.close();
    if (failure.isEmpty() && file.error() != QFileDevice::NoError) {
        failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        return QString("Cannot write \"%1\": %2.").arg(path, failure);
    }
    return {};
}

}  // namespace

QImage PaintImage(QSize size, Color background, const DrawingFunction& draw) {
    // This format has no transparency, so the background fill decides every pixel the drawing
    // leaves alone. An empty size or a failed allocation gives a null image, which is returned
    // undrawn because no painter can work on it.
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
    // Empty sizes were turned away above, with their own message, so a null image here can be put
    // down to memory.
    const QImage image = PaintImage(size, background, draw);
    if (image.isNull()) {
        return QString("Cannot write \"%1\": there is not enough memory for an image of %2 x %3.")
            .arg(path)
            .arg(size.width())
            .arg(size.height());
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return QString("Cannot write \"%1\": %2.").arg(path, writer.errorString());
    }
    return WriteWholeFile(path, buffer.data());
}

QByteArray PaintSvg(QSize size, Color background, const DrawingFunction& draw) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one unit of the drawing is one unit of the SVG picture.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle("Sonotime");
    QPainter painter;
    // An empty result stands for both an empty size and a painter that could not begin. WriteSvg
    // rules out the first beforehand, so for it the result means the second.
    if (size.width() <= 0 || size.height() <= 0 || !painter.begin(&generator)) {
        return {};
    }
    painter.fillRect(QRect(QPoint(0, 0), size), ToQColor(background));
    QtDrawingSurface surface(painter);
    draw(surface, Rect{0, 0, size.width(), size.height()});
    // The generator completes the document when painting ends; reading the buffer before this
    // would give an unfinished picture.
    painter.end();
    return buffer.data();
}

QString WriteSvg(const QString& path, QSize size, Color background, const DrawingFunction& draw) {
    if (size.width() <= 0 || size.height() <= 0) {
        return QString("Cannot write \"%1\": the picture size %2 x %3 is empty.")
            .arg(path)
            .arg(size.width())
            .arg(size.height());
    }
    if (const QString reason = WhyNoFileCanBeMade(path); !reason.isEmpty()) {
        return QString("Cannot write \"%1\": %2.").arg(path, reason);
    }
    const QByteArray picture = PaintSvg(size, background, draw);
    if (picture.isEmpty()) {
        return QString("Cannot write \"%1\": %2.").arg(path, WhyNotWritable(path));
    }
    return WriteWholeFile(path, picture);
}

QString WritePdf(const QString& path, const DrawingFunction& draw) {
    // The answer false says that no page follows, so WritePdfPages stops after this one.
    return WritePdfPages(path, [&draw](DrawingSurface& surface, const Rect& area, int) {
        draw(surface, area);
        return false;
    });
}

QString WritePdfPages(const QString& path, const PageFunction& draw) {
    if (const QString reason = WhyNoFileCanBeMade(path); !reason.isEmpty()) {
        return QString("Cannot write \"%1\": %2.").arg(path, reason);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setResolution(300);
    // A4 on its side is 297 x 210 mm; less 10 mm at each edge that leaves 277 x 190 mm, or roughly
    // 3270 x 2240 dots at 300 per inch, as the area each page draws in.
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    writer->setTitle("Sonotime");
    QPainter painter;
    if (!painter.begin(writer.get())) {
        return QString("Cannot write \"%1\": %2.").arg(path, WhyNotWritable(path));
    }
    const Rect area{0, 0, writer->width(), writer->height()};
    // Nothing here bounds the number of pages: the drawing function must return false at some
    // point. A new page is begun only after it has asked for one, so the document does not end
    // with a blank page.
    for (int page = 0;; ++page) {
        QtDrawingSurface surface(painter, true);
        if (!draw(surface, area, page)) {
            break;
        }
        writer->newPage();
    }
    // The painter has to let go of the writer before the writer is destroyed, and the writer has
    // to be gone before the buffer is read.
    painter.end();
    // The writer finishes the document when it goes.
    writer.reset();
    return WriteWholeFile(path, buffer.data());
}

}  // namespace sonotime
