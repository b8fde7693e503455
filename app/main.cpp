#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "AcquisitionSettings.h"
#include "Classroom.h"
#include "CommandLine.h"
#include "LiveSharing.h"
#include "MainWindow.h"
#include "MeasurementEngine.h"
#include "SonotimeApp.h"
#include "SonotimeView.h"
#include "UserPrompts.h"

namespace {

// With this variable set the program quits as soon as its window has painted once: the time
// from the command line to a shown window can then be measured.
const char* const ExitWhenShownVariable = "SONOTIME_EXIT_WHEN_SHOWN";

}  // namespace

int main(int argc, char** argv) {
    sonotime::CommandLine commandLine;
    {
        // Parsed before any window system is needed, so --help works without a display.
        QCoreApplication parsing(argc, argv);
        if (const auto exitCode =
                commandLine.Parse(QCoreApplication::arguments(), stdout, stderr)) {
            return *exitCode;
        }
    }

    QApplication application(argc, argv);
    sonotime::MeasurementEngine engine(1000);
    sonotime::AcquisitionSettings settings;
    sonotime::SonotimeApp app(engine, settings);
    QString error;
    if (!app.InitInstance(commandLine, error)) {
        std::fprintf(stderr, "sonotime: %s\n", error.toLocal8Bit().constData());
        std::fflush(stderr);
        // Started from a file manager there is no terminal to read: the reason in a box too.
        sonotime::UserPrompts::Current().showMessage(nullptr, error);
        return 1;
    }
    if (commandLine.liveView) {
        sonotime::LiveSharing& sharing = app.MainFrame()->ForTheClass().Sharing();
        if (const QString why = sharing.Start(commandLine.liveViewPort); !why.isEmpty()) {
            std::fprintf(stderr, "sonotime: the live view cannot be shared: %s\n",
                         why.toLocal8Bit().constData());
            return 1;
        }
        // The addresses with their token, for the teacher's script or a test; never logged.
        for (const QString& address : sharing.Addresses()) {
            std::printf("Live view: %s\n", address.toLocal8Bit().constData());
        }
        std::fflush(stdout);
    }
    if (std::getenv(ExitWhenShownVariable) != nullptr) {
        QObject::connect(&app.MainFrame()->View(), &sonotime::SonotimeView::firstPainted,
                         &application, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return application.exec();
}
