#include "ClockCalibrationStore.h"

#include <QSettings>
#include <QUrl>

#include "RecentFileList.h"
#include "SettingRules.h"

namespace sonotime {
namespace {

// A device's name may hold any character, a group's not every one.
QString GroupOf(const QString& device, int rate) {
    return QStringLiteral("Clock calibration/%1 at %2 Hz")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(device)))
        .arg(rate);
}

}  // namespace

void ClockCalibrationStore::Save(const QString& device, const ClockCalibration& calibration,
                                 const QDateTime& date) {
    QSettings settings(QString::fromLatin1(RecentFileList::Organisation),
                       QString::fromLatin1(RecentFileList::Application));
    settings.beginGroup(GroupOf(device, calibration.nominalRate));
    settings.setValue(QStringLiteral("device"), device);
    settings.setValue(QStringLiteral("rate"), calibration.nominalRate);
    settings.setValue(QStringLiteral("ppm"), calibration.ppm);
    settings.setValue(QStringLiteral("uncertainty ppm"), calibration.uncertaintyPpm);
    settings.setValue(QStringLiteral("date"), date.toString(Qt::ISODate));
    settings.endGroup();
}

std::optional<StoredClockCalibration> ClockCalibrationStore::Find(const QString& device, int rate) {
    if (auto stored = FindKept(device, rate)) {
        return stored;
    }
    // Calibrations were once kept under the route's name, whatever card was behind it: one
    // applies to the default input until that card is calibrated again under its own name.
    const QString route = QString::fromLatin1(FormerDefaultDevice);
    return device != route ? FindKept(route, rate) : std::nullopt;
}

std::optional<StoredClockCalibration> ClockCalibrationStore::FindKept(const QString& device,
                                                                      int rate) {
    QSettings settings(QString::fromLatin1(RecentFileList::Organisation),
                       QString::fromLatin1(RecentFileList::Application));
    settings.beginGroup(GroupOf(device, rate));
    bool ppmRead = false;
    bool uncertaintyRead = false;
    StoredClockCalibration stored;
    stored.device = device;
    stored.rate = rate;
    stored.ppm = settings.value(QStringLiteral("ppm")).toDouble(&ppmRead);
    stored.uncertaintyPpm =
        settings.value(QStringLiteral("uncertainty ppm")).toDouble(&uncertaintyRead);
    stored.date =
        QDateTime::fromString(settings.value(QStringLiteral("date")).toString(), Qt::ISODate);
    // The settings file is the user's to edit: a figure out of range is no calibration.
    if (!ppmRead || !uncertaintyRead || !SettingRules::ClockPpm.Holds(stored.ppm) ||
        !SettingRules::ClockPpmUncertainty.Holds(stored.uncertaintyPpm)) {
        return std::nullopt;
    }
    return stored;
}

}  // namespace sonotime
