// Shows the options dialog with the program's start-up settings and prints what it wrote back.
#include <QApplication>
#include <cstdio>

#include "OptionsDialog.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    sonotime::RunSettings settings = sonotime::RunSettings::Defaults();
    if (!sonotime::RunOptionsDialog(nullptr, settings)) {
        std::printf("cancelled\n");
        return 0;
    }
    std::printf(
        "sampleRate %d decimation %d averages %d threshold %.15g hysteresis %.15g flag length "
        "%.15g\n",
        settings.sampleRate, settings.decimation, settings.averages, settings.threshold,
        settings.hysteresis, settings.flagLength);
    return 0;
}
