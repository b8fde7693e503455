/*
 * Formats a measured rate as a warning in a fixed local buffer, which snprintf never overruns.
 */
#include "ClockCalibration.h"

#include <cstdio>

namespace sonotime {

std::string FarOffRateText(const ClockCalibration& rate) {
    char text[200];
    // ppm / 1e4 gives percent: -20000 prints as -2.00 %.
    std::snprintf(text, sizeof text,
                  "the sound card delivers %.0f frames a second by the system clock, not %d "
                  "(%+.2f %%): every time is off by as much; calibrate the clock",
                  rate.measuredRate, static_cast<int>(rate.nominalRate), rate.ppm / 1e4);
    return text;
}

}  // namespace sonotime
