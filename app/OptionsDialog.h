#pragma once

#include "AcquisitionSettings.h"
#include "MeasurementEngine.h"

class QWidget;

namespace sonotime {

// The "Options" command: shows the options dialog with the current sampling parameters and
// detector settings and writes them back only when it is closed with OK. Returns true then.
bool RunOptionsDialog(QWidget* parent, AcquisitionSettings& settings, MeasurementEngine& engine);

}  // namespace sonotime
