#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "CalibrationOptions.h"
#include "ClockCalibration.h"
#include "TableFormat.h"

namespace sonotime {

class AudioDevice;

// The calibration's table: a header (nominal rate, measured rate, ppm, uncertainty ppm,
// seconds, reference) and one row.
std::string BuildCalibrationTable(const ClockCalibration& calibration, const std::string& reference,
                                  TableFormat format);

// `sonotime-cli calibrate [options] [FILE]` from its arguments: 2 for a bad command line.
int RunCalibrateCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// `sonotime-cli calibrate`: measures the sound card's true rate for `options.seconds` against the
// system clock (or a reference on the right channel of the input), or from the reference in a
// recording, and prints the table on `out`. `device` is the input to measure, the sound card's
// when null. The command line keeps calibrations to a minute or more; this function takes any
// length. Returns 0, or 1 with the reason on `err` when nothing trustworthy was measured.
int RunCalibration(const CalibrationOptions& options, std::FILE* out, std::FILE* err,
                   AudioDevice* device = nullptr);

}  // namespace sonotime
