// sonotime_render_icons: draws the program's pictures from the compiled-in resources.
//   sonotime_render_icons hicolor DIR   writes DIR/NxN/apps/sonotime.png for the installed sizes
//   sonotime_render_icons sheet FILE    writes a contact sheet of every toolbar picture at 16, 24
//                                       and 32 px (plus 16 px disabled and at device pixel ratio
//                                       2) and the program icon at 256, 48, 32 and 16 px
//   sonotime_render_icons toolbar       shows the pictures in a window's toolbar, grouped as in
//                                       the program, with the first mode and display checked
//                                       and the always-disabled button greyed, to look at them
//                                       on a real screen
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <cstdio>

#include "ToolbarPictures.h"

namespace {

QImage RenderSvg(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the picture is blended
    // onto it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a target rectangle the picture is scaled to fill the whole image, whatever size the
    // SVG itself declares.
    renderer.render(&painter);
    return image;
}

bool WriteHicolor(const QString& folder) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // One arg(size) fills both %2 places, so 16 gives "DIR/16x16/apps".
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + QStringLiteral("/sonotime.png");
        // The folder has to exist before save, which creates none; mkpath also succeeds when it is
        // already there. The first failure ends the run and leaves the smaller sizes written.
        if (!QDir().mkpath(dir) || !RenderSvg(sonotime::ProgramIconPath(), size).save(file)) {
            std::fprintf(stderr, "sonotime_render_icons: cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    return true;
}

bool WriteSheet(const QString& file) {
    const auto& names = sonotime::ToolbarPictureNames;
    const int rowHeight = 40;
    const int columnWidth = 330;
    // Rounds up so that an odd count still fits: 23 names give 12 rows, with 11 pictures in the
    // second column.
    const int rowsPerColumn = (static_cast<int>(names.size()) + 1) / 2;
    const int top = 30;
    const int iconsLeft = 2 * columnWidth + 20;
    QImage sheet(iconsLeft + 300, top + rowsPerColumn * rowHeight + 10, QImage::Format_RGB32);
    sheet.fill(QColor(0xef, 0xef, 0xef));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    // The captions are a single spaced string, so they don't follow when the steps added to left
    // below change.
    painter.drawText(10, 18, QStringLiteral("16      24        32        off     16@2x"));
    painter.drawText(columnWidth + 10, 18,
                     QStringLiteral("16      24        32        off     16@2x"));

    for (int index = 0; index < static_cast<int>(names.size()); ++index) {
        const QString path = sonotime::ToolbarPicturePath(names[index]);
        // Fills the first column downwards, then the second: index 11 lands at x 10, y 470, and
        // index 12 at x 340, y 30.
        const int x = 10 + (index / rowsPerColumn) * columnWidth;
        const int y = top + (index % rowsPerColumn) * rowHeight;
        const QIcon icon(path);
        int left = x;
        for (int size : {16, 24, 32}) {
            // Centers each size in a 32 pixel high band: 16 starts 8 pixels down, 24 starts 4 down
            // and 32 at the top.
            painter.drawImage(left, y + (32 - size) / 2, RenderSvg(path, size));
            left += 42;
        }
        // QIcon derives the greyed look itself, so this shows what a disabled button would
        // display.
        painter.drawPixmap(left, y + 8, icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled));
        left += 36;
        QPixmap hiDpi = icon.pixmap(QSize(16, 16), 2.0);
        // At ratio 2 the pixmap has 32 device pixels a side but counts as 16 wide; the explicit
        // rectangle shows it pixel for pixel instead of shrunk.
        painter.drawPixmap(QRect(left, y, 32, 32), hiDpi);
        left += 42;
        // Numbered from 1, like the entries of ToolbarGroupEnds.
        painter.drawText(left, y + 21,
                         QStringLiteral("%1 %2").arg(index + 1).arg(
                             QString::fromLatin1(names[index].data(), names[index].size())));
    }

    int left = iconsLeft;
    painter.drawImage(left, top, RenderSvg(sonotime::ProgramIconPath(), 256));
    // Leaves a gap of 10 below the 256 pixel icon; the smaller ones stand in a row there, 16
    // pixels apart.
    int row = top + 266;
    for (int size : {48, 32, 16}) {
        painter.drawImage(left, row, RenderSvg(sonotime::ProgramIconPath(), size));
        left += size + 16;
    }
    // Painting has to be finished before the sheet is saved.
    painter.end();
    if (!sheet.save(file)) {
        std::fprintf(stderr, "sonotime_render_icons: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// Blocks in the event loop until the application quits, so the window can live on the stack.
int ShowToolbar(QApplication& application) {
    const auto& groupEnds = sonotime::ToolbarGroupEnds;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Untitled - Sonotime"));
    window.setWindowIcon(QIcon(sonotime::ProgramIconPath()));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar"));
    for (int index = 0; index < static_cast<int>(sonotime::ToolbarPictureNames.size()); ++index) {
        const std::string_view name = sonotime::ToolbarPictureNames[index];
        const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        QAction* action = toolbar->addAction(QIcon(sonotime::ToolbarPicturePath(name)), text);
        // Must come before setChecked, which has no effect on an action that isn't checkable.
        action->setCheckable(text == QLatin1String("raw") || text == QLatin1String("chart"));
        action->setChecked(action->isCheckable());
        action->setEnabled(text != QLatin1String("txt-list") && text != QLatin1String("stop"));
        // The group ends count buttons from 1, hence index + 1: "txt-list" has index 1, is button
        // 2, and gets a separator after it.
        if (std::find(groupEnds.begin(), groupEnds.end(), index + 1) != groupEnds.end()) {
            toolbar->addSeparator();
        }
    }
    window.resize(900, 200);
    window.show();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Needed in every mode and created first, since icons, pixmaps and fonts depend on it. It also
    // removes the options Qt itself understands, so the counts below see only the program name and
    // the tool's own arguments.
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String("toolbar")) {
        return ShowToolbar(application);
    }
    if (arguments.size() != 3 ||
        (arguments[1] != QLatin1String("hicolor") && arguments[1] != QLatin1String("sheet"))) {
        std::fprintf(stderr, "usage: sonotime_render_icons hicolor DIR | sheet FILE | toolbar\n");
        return 2;
    }
    const bool written = arguments[1] == QLatin1String("hicolor") ? WriteHicolor(arguments[2])
                                                                  : WriteSheet(arguments[2]);
    // Exit codes: 0 when written, 1 when writing failed, 2 for wrong usage; the toolbar mode
    // returns the event loop's own code.
    return written ? 0 : 1;
}
