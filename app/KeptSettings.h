#pragma once

#include <QByteArray>
#include <memory>

#include "Experiment.h"
#include "RunSettings.h"
#include "ViewState.h"

class QSettings;

namespace sonotime {

// How the window was laid out: QMainWindow's geometry and state (toolbar and panels, each by
// its object name) and whether the status bar shows.
struct WindowLayout {
    QByteArray geometry;
    QByteArray state;
    bool statusBar = true;
    bool operator==(const WindowLayout&) const = default;
};

// What the window keeps from one start to the next, in the per-user settings of organisation
// and application "Sonotime" (QSettings): the current settings, the experiment chosen with its
// parameters, what the view shows and the window's layout. Every read and write of them goes
// through here.
//
// The settings file is the user's to edit, or may come from another version: a value that is
// missing, not a number where one belongs, or out of its range is left out, and the default
// given for it stays.
class KeptSettings {
  public:
    KeptSettings();
    ~KeptSettings();
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

    // `defaults` with every value kept in range in their place. The trigger and the clock's
    // correction are not kept: a start chooses the one, the sound card's calibration the other.
    RunSettings Run(const RunSettings& defaults) const;
    void Keep(const RunSettings& run);
    // The flag length and the gate distance are the settings': only their uncertainties are
    // the experiment's own.
    ExperimentSetup Experiment(const ExperimentSetup& defaults) const;
    void Keep(const ExperimentSetup& setup);
    // The display and its columns; where the table was scrolled is not kept.
    ViewState View(const ViewState& defaults) const;
    void Keep(const ViewState& view);
    // The part of `view` that is kept, the rest as a fresh view has it.
    static ViewState KeptPart(const ViewState& view);
    WindowLayout Window() const;
    void Keep(const WindowLayout& layout);

    // Takes every group above out of the settings, as on a fresh profile.
    static void Forget();

  private:
    std::unique_ptr<QSettings> settings;
};

}  // namespace sonotime
