#pragma once

#include <string>

#include "ExportText.h"
#include "TableFormat.h"

namespace sonotime {

class MeasurementEngine;

// The four layouts of the engine's data in any TableFormat. The tab-separated
// form is exactly BuildExportText's with "\n" line ends; the CSV forms have a
// header with units, the same numbers and empty cells where the tab-separated
// form holds a space. `valuesInHertz`: the stored values are frequencies (FM
// demodulation), not fractions of full scale.
std::string BuildFormattedExport(const MeasurementEngine& engine, ExportLayout layout,
                                 TableFormat format, bool valuesInHertz);

}  // namespace sonotime
