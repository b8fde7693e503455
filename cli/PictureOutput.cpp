#include "PictureOutput.h"

#include <QGuiApplication>
#include <QString>
#include <memory>

#include "CliUsage.h"
#include "DisplayPainter.h"
#include "DrawingFiles.h"
#include "SurfacePaintTarget.h"

namespace sonotime {
namespace {

// Fonts need a GUI application; a command line has no screen, so it draws off-screen. The
// application lives for the drawing only, unless one exists already.
class GuiForDrawing {
  public:
    GuiForDrawing() {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    }

  private:
    int argc = 1;
    char name[16] = "sonotime-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
};

}  // namespace

int WritePicture(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                 const PictureOptions& picture, std::FILE* err) {
    if (picture.path.empty()) {
        return 0;
    }
    const GuiForDrawing gui;
    const auto painter = std::make_unique<DisplayPainter>(engine, settings);
    bool drawn = false;
    const DrawingFunction draw = [&](DrawingSurface& surface, const Rect& area) {
        SurfacePaintTarget target(surface);
        Rect printRect = area;
        drawn = painter->DrawDisplay(target, picture.view, area, printRect);
    };
    const QString path = QString::fromStdString(picture.path);
    const QString suffix = path.right(4).toLower();
    const QSize size(picture.width, picture.height);
    QString failure;
    if (suffix == ".pdf") {
        failure = WritePdf(path, draw);
    } else if (suffix == ".svg") {
        failure = WriteSvg(path, size, 0xFFFFFF, draw);
    } else {
        failure = WritePng(path, size, 0xFFFFFF, draw);
    }
    if (!failure.isEmpty()) {
        return ReportFailure(err, failure.toStdString());
    }
    if (!drawn) {
        std::fprintf(err, "%s: warning: the measurement holds no values; %s shows no display\n",
                     CliName, picture.path.c_str());
    }
    return 0;
}

}  // namespace sonotime
