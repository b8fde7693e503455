#include "PictureOutput.h"

#include <QGuiApplication>
#include <QString>
#include <filesystem>
#include <memory>

#include "CliUsage.h"
#include "DisplayPainter.h"
#include "DrawingFiles.h"
#include "SurfacePaintTarget.h"

namespace sonotime {
namespace {

// Fonts need a GUI application; a command line has no screen, so it draws off-screen. The
// application lives for the drawing only, unless one exists already. Qt's own warnings (a
// missing runtime folder, a painter that could not begin) are kept off the error stream: a
// failure is reported once, in the command's own words.
class GuiForDrawing {
  public:
    GuiForDrawing() : previousHandler(qInstallMessageHandler(DropWarnings)) {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    ~GuiForDrawing() {
        application.reset();
        qInstallMessageHandler(previousHandler);
    }
    GuiForDrawing(const GuiForDrawing&) = delete;
    GuiForDrawing& operator=(const GuiForDrawing&) = delete;

  private:
    static void DropWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s: %s\n", CliName, qPrintable(message));
        }
    }

    QtMessageHandler previousHandler;
    int argc = 1;
    char name[16] = "sonotime-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
};

}  // namespace

int RefuseUnwritablePicture(const PictureOptions& picture, std::FILE* err) {
    if (picture.path.empty()) {
        return 0;
    }
    const std::filesystem::path path(picture.path);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code error;
    const std::string start = "Cannot write \"" + picture.path + "\": ";
    if (!std::filesystem::is_directory(folder, error)) {
        return ReportFailure(err, start + "the folder \"" + folder.string() + "\" does not exist.");
    }
    if (std::filesystem::is_directory(path, error)) {
        return ReportFailure(err, start + "it is a folder.");
    }
    return 0;
}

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
