#pragma once

#include <QString>
#include <memory>

#include "AcquisitionSettings.h"
#include "CommandLine.h"
#include "MeasurementEngine.h"

namespace sonotime {

class MainWindow;

// The application's start-up: per-user settings, the main window with its document and view,
// the command line carried out, the window shown maximised. The engine and the settings are
// made before it and outlive it.
class SonotimeApp {
  public:
    SonotimeApp(MeasurementEngine& engine, AcquisitionSettings& settings);
    ~SonotimeApp();

    // Returns false, with the reason in `error`, when the program cannot start (the document
    // named on the command line cannot be opened).
    bool InitInstance(const CommandLine& commandLine, QString& error);
    MainWindow* MainFrame() const { return mainFrame.get(); }

  private:
    MeasurementEngine& engine;
    AcquisitionSettings& settings;
    std::unique_ptr<MainWindow> mainFrame;
};

}  // namespace sonotime
