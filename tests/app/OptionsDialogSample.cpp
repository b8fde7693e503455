// Shows the options dialog with the program's start-up settings and prints what it wrote back.
#include <QApplication>
#include <cstdio>

#include "OptionsDialog.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    sonotime::AcquisitionSettings settings;
    sonotime::MeasurementEngine engine(1000);
    // The dialog takes its opening threshold, hysteresis and flag length from the engine, so these
    // are set before the call; settings keeps its own defaults.
    engine.threshold = sonotime::DetectorSettings::DefaultThreshold;
    engine.hysteresis = sonotime::DetectorSettings::DefaultHysteresis;
    engine.distance = sonotime::DetectorSettings::DefaultFlagLength;
    if (!sonotime::RunOptionsDialog(nullptr, settings, engine)) {
        std::printf("cancelled\n");
        return 0;
    }
    // After OK, settings and engine hold the new values. Fifteen significant digits print a typed
    // 0.1 as 0.1, without its binary rounding error.
    std::printf(
        "sampleRate %d decimation %d averages %d threshold %.15g hysteresis %.15g flag length "
        "%.15g\n",
        settings.sampleRate, settings.decimation, settings.averages, engine.threshold,
        engine.hysteresis, engine.distance);
    return 0;
}
