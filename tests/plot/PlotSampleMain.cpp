// Writes the sample plot as PNG, SVG and PDF into a folder, for people to look at.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "DrawingFiles.h"
#include "SamplePlot.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current directory. The paths are joined by plain
    // concatenation, so the folder has to exist in a form that takes "/name" after it.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const auto draw = [](sonotime::DrawingSurface& surface, const sonotime::Rect& area) {
        sonotime::DrawSamplePlot(surface, area);
    };
    const QSize size(800, 500);
    int failures = 0;
    // The list is built before the loop starts, so all three writers run even if the first one
    // fails; an empty message counts as success.
    for (const QString& message :
         {sonotime::WritePng(folder + "/plot-sample.png", size, 0xFFFFFF, draw),
          sonotime::WriteSvg(folder + "/plot-sample.svg", size, 0xFFFFFF, draw),
          sonotime::WritePdf(folder + "/plot-sample.pdf", draw)}) {
        if (!message.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
