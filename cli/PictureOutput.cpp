/*
 * Draws a finished measurement, an experiment's results or a graph over runs into a PNG, SVG or
 * PDF file and turns the outcome into an exit code. Both drawing functions set up a GuiForDrawing
 * first, then give the file writer a callback that draws on the surface it is handed. The callback
 * leaves in `drawn` whether there was anything to show. A file that cannot be written ends in
 * ReportFailure(), while an empty drawing only brings a warning and still returns 0.
 */
#include "PictureOutput.h"

#include <QGuiApplication>
#include <QString>
#include <memory>

#include "CliUsage.h"
#include "CrossingTables.h"
#include "DisplayPainter.h"
#include "DrawResultsPlot.h"
#include "DrawingFiles.h"
#include "PrintedReport.h"
#include "Run.h"
#include "RunReport.h"

namespace sonotime {
namespace {

// Fonts need a GUI application; a command line has no screen, so it draws off-screen. The
// application lives for the drawing only, unless one exists already. Qt's own warnings (a
// missing runtime folder, a painter that could not begin) are kept off the error stream: a
// failure is reported once, in the command's own words.
class GuiForDrawing {
  public:
    // The handler is installed before the application is created, so warnings from its start-up
    // are dropped too.
    GuiForDrawing() : previousHandler(qInstallMessageHandler(DropWarnings)) {
        // With an application already running, `application` stays null and the destructor only
        // puts the handler back.
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        // A platform chosen in the environment is kept. The variable has to be set before the
        // QGuiApplication is constructed, since the platform is picked there.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    ~GuiForDrawing() {
        // The application goes first, while the handler is still in place; left to the member's
        // own destruction it would end after the handler was restored, and its closing warnings
        // would show.
        application.reset();
        qInstallMessageHandler(previousHandler);
    }
    GuiForDrawing(const GuiForDrawing&) = delete;
    GuiForDrawing& operator=(const GuiForDrawing&) = delete;

  private:
    // Qt takes a plain function pointer, so this is static and has no access to the object.
    // Critical and fatal messages still reach standard error under the program's name.
    static void DropWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s: %s\n", CliName, qPrintable(message));
        }
    }

    QtMessageHandler previousHandler;
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are
    // members, declared before `application` in order to outlive it.
    int argc = 1;
    char name[16] = "sonotime-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
};

// The finished measurement as a run: its settings, its length and its tables; a document's
// run analysed again keeps its number, start and sound as the document holds them.
Run MeasuredRun(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                const MeasurementEngine* engineB, const GatePassages* passages,
                const std::optional<Run>& documentRun) {
    // An engine for gate B is not enough: unless the passages are in use as well, the run is
    // described as one gate and B's settings and tables are left out.
    const bool twoGates = engineB != nullptr && passages != nullptr && passages->InUse();
    Run run;
    run.number = 1;
    if (documentRun) {
        run.number = documentRun->number;
        run.startTime = documentRun->startTime;
        run.sound = documentRun->sound;
        run.soundComplete = documentRun->soundComplete;
        run.soundDamage = documentRun->soundDamage;
    }
    run.settings = RunSettings::From(settings, engine, twoGates ? engineB : nullptr);
    run.settings.twoGates = twoGates;
    run.tables = CrossingTables::ReadFrom(engine);
    if (twoGates) {
        run.tablesB = CrossingTables::ReadFrom(*engineB);
    }
    // Held until the return, so that currentTime is read under the engine's lock.
    const auto lock = engine.Lock();
    // Adding 0.5 before the cast rounds to the nearest frame: a product of 88199.9999 becomes
    // 88200, where plain truncation would give 88199.
    run.lengthFrames = static_cast<std::int64_t>(engine.currentTime * settings.TrueRate() + 0.5);
    return run;
}

// The picture file of `draw`: a PNG or SVG of the picture's size, or a PDF page. Empty when
// written, otherwise what failed.
QString WriteDrawing(const PictureOptions& picture, const DrawingFunction& draw) {
    const QString path = QString::fromStdString(picture.path);
    const QSize size(picture.width, picture.height);
    switch (picture.format) {
        case PictureFormat::Pdf:
            // The picture's width and height play no part in a PDF.
            return WritePdf(path, draw);
        case PictureFormat::Svg:
            return WriteSvg(path, size, 0xFFFFFF, draw);
        case PictureFormat::Png:
            break;
    }
    return WritePng(path, size, 0xFFFFFF, draw);
}

}  // namespace

int RefuseUnwritablePicture(const PictureOptions& picture, std::FILE* err) {
    if (picture.path.empty()) {
        return 0;
    }
    const QString path = QString::fromStdString(picture.path);
    // An empty reason means that the file can be made. The writer still reports a failure of its
    // own later, for instance when the folder disappears during the run.
    if (const QString reason = WhyNoFileCanBeMade(path); !reason.isEmpty()) {
        return ReportFailure(err,
                             QString("Cannot write \"%1\": %2.").arg(path, reason).toStdString());
    }
    return 0;
}

int WritePicture(const MeasurementEngine& engine, const AcquisitionSettings& settings,
                 const PictureOptions& picture, std::FILE* err, const MeasurementEngine* engineB,
                 const GatePassages* passages, const ExperimentResults* results) {
    if (picture.path.empty()) {
        return 0;
    }
    // Declared before the painter and the report so that it is destroyed after them; they must not
    // outlive the application their fonts need.
    const GuiForDrawing gui;
    const auto painter = std::make_unique<DisplayPainter>(engine, settings);
    painter->SetSecondGate(engineB, passages);
    bool drawn = false;
    const DrawingFunction draw = [&](DrawingSurface& surface, const Rect& area) {
        if (picture.results) {
            DisplayStyle style;
            style.printing = picture.format == PictureFormat::Pdf;
            style.edge = style.printing ? EdgeForm::Flat : EdgeForm::Sunken;
            // Without results nothing is dereferenced and `drawn` stays false, which leads to the
            // warning below instead of a failure.
            drawn = results != nullptr && DrawResultsPlot(surface, area, style, *results);
            return;
        }
        Rect printRect = area;
        drawn = painter->DrawDisplay(surface, picture.view, area, printRect);
    };
    QString failure;
    // The report comes before the plain drawing: for a PDF with `report` set, `draw` is not used,
    // even if `results` is set too.
    if (picture.format == PictureFormat::Pdf && picture.report) {
        Run measured = MeasuredRun(engine, settings, engineB, passages, picture.documentRun);
        if (results != nullptr) {
            // The header names the experiment the results are of.
            measured.experiment.experiment = results->experiment;
        }
        PrintedReport report(*painter, picture.view,
                             RunReportContent(picture.source, measured, {}, results));
        // The callback runs page by page and passes on DrawPage()'s answer whether more follow.
        // `drawn` is set anew each time, so the value after the last page counts.
        failure = WritePdfPages(QString::fromStdString(picture.path),
                                [&](DrawingSurface& surface, const Rect& area, int page) {
                                    const bool more = report.DrawPage(surface, area, page);
                                    drawn = report.DisplayDrawn();
                                    return more;
                                });
    } else {
        failure = WriteDrawing(picture, draw);
    }
    // Checked before `drawn`, because a file that could not be begun may never have called the
    // drawing; `drawn` would then be false and the warning would blame the measurement.
    if (!failure.isEmpty()) {
        return ReportFailure(err, failure.toStdString());
    }
    if (!drawn && picture.results) {
        std::fprintf(err,
                     "%s: warning: the experiment's results have no points to plot (a gate has no "
                     "results plot); %s shows nothing\n",
                     CliName, picture.path.c_str());
    } else if (!drawn) {
        std::fprintf(err, "%s: warning: the measurement holds no values; %s shows no display\n",
                     CliName, picture.path.c_str());
    }
    return 0;
}

// Works like WritePicture() but needs no engine, painter or report: the graph holds all that is
// plotted, and a PDF is a single page even when `report` is set.
int WriteRunsPicture(const RunsGraph& graph, const PictureOptions& picture, std::FILE* err) {
    if (picture.path.empty()) {
        return 0;
    }
    const GuiForDrawing gui;
    bool drawn = false;
    const DrawingFunction draw = [&](DrawingSurface& surface, const Rect& area) {
        DisplayStyle style;
        // A PDF gets the printing style with flat edges, the image formats the sunken edge, as in
        // WritePicture()'s results plot.
        style.printing = picture.format == PictureFormat::Pdf;
        style.edge = style.printing ? EdgeForm::Flat : EdgeForm::Sunken;
        drawn = DrawRunsPlot(surface, area, style, graph);
    };
    if (const QString failure = WriteDrawing(picture, draw); !failure.isEmpty()) {
        return ReportFailure(err, failure.toStdString());
    }
    // The file has been written by now, so the graph without points is only mentioned and the exit
    // code stays 0.
    if (!drawn) {
        std::fprintf(err,
                     "%s: warning: no run has both a value of the varied quantity and a result; "
                     "%s shows nothing\n",
                     CliName, picture.path.c_str());
    }
    return 0;
}

}  // namespace sonotime
