#include "OptionsDialog.h"

namespace sonotime {

bool RunOptionsDialog(QWidget* parent, AcquisitionSettings& settings, MeasurementEngine& engine) {
    (void)parent;
    (void)settings;
    (void)engine;
    return false;
}

}  // namespace sonotime
