#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "ClockCalibration.h"

namespace sonotime {

// A calibration of a sound card's clock as the settings keep it: one for each input device
// and rate, applied to every later run on that device at that rate.
struct StoredClockCalibration {
    QString device;
    int rate = 0;
    double ppm = 0.0;
    double uncertaintyPpm = 0.0;
    QDateTime date;
};

// The calibrations in the program's settings (QSettings), under "Clock calibration".
class ClockCalibrationStore {
  public:
    // Keeps `calibration` (whose figures stand) for `device` at its nominal rate, in place of
    // the one kept before.
    static void Save(const QString& device, const ClockCalibration& calibration,
                     const QDateTime& date = QDateTime::currentDateTime());
    // The one kept for `device` (the input's name, PortAudioDevice::InputName) at `rate`, if any
    // whose figures are in range; else the one kept under "default", as calibrations of the
    // default input were once kept.
    static std::optional<StoredClockCalibration> Find(const QString& device, int rate);

    static constexpr const char* FormerDefaultDevice = "default";

  private:
    static std::optional<StoredClockCalibration> FindKept(const QString& device, int rate);
};

}  // namespace sonotime
