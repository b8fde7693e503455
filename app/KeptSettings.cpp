/*
 * Keeps the run settings, the experiment, the view and the window's layout between sessions in one
 * QSettings store, with a group for each. Run(), Experiment() and View() start from the caller's
 * defaults and replace a field only when its kept value can be read and passes its check, so one
 * bad entry costs only itself. The Keep() overloads write the same keys without checking them,
 * then sync. The group opened by beginGroup() is state of the shared QSettings object, so each
 * method must reach its endGroup() before another one starts.
 */
#include "KeptSettings.h"

#include <QLocale>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>

#include "RecentFileList.h"
#include "SettingNames.h"
#include "SettingRules.h"

namespace sonotime {
namespace {

// A group's name becomes the prefix of its keys, as in "Options/SampleRate". Renaming a group or a
// key makes the values kept under the old name unreachable.
const char* const OptionsGroup = "Options";
const char* const ExperimentGroup = "Experiment";
const char* const ViewGroup = "View";
const char* const WindowGroup = "Window";

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// The text a key holds, or nothing when it holds none.
std::optional<QString> Text(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(Key(key));
    // A missing key gives an invalid variant. A key with empty text still counts as text here; the
    // number and flag readers turn it down later.
    if (!value.isValid() || !value.canConvert<QString>()) {
        return std::nullopt;
    }
    return value.toString().trimmed();
}

std::optional<double> Real(const QSettings& settings, const char* key) {
    const std::optional<QString> text = Text(settings, key);
    bool read = false;
    // The C locale reads a decimal point whatever the user's language is. `read` stays false
    // without a text, so a missing key and an unreadable number leave by the same return.
    const double value = text ? QLocale::c().toDouble(*text, &read) : 0.0;
    // "inf" and "nan" are read as numbers too, so they have to be sorted out here.
    if (!read || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> Integer(const QSettings& settings, const char* key) {
    const std::optional<QString> text = Text(settings, key);
    bool read = false;
    // The whole text must be a decimal integer that fits 64 bits: "8" is read, while "8.5" gives
    // nothing rather than 8.
    const qlonglong value = text ? text->toLongLong(&read) : 0;
    if (!read) {
        return std::nullopt;
    }
    return value;
}

// Only "true" and "false" (as QSettings writes them): any other text is no answer.
std::optional<bool> Flag(const QSettings& settings, const char* key) {
    const std::optional<QString> text = Text(settings, key);
    // An empty optional equals no text, so a missing key passes both comparisons and ends as no
    // answer.
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// Takes the value of `key` into `field` when it lies in `rule`'s range.
template <class Field, class T>
void TakeChecked(const QSettings& settings, const char* key, const SettingRule<T>& rule,
                 Field& field) {
    std::optional<T> value;
    // The rule's type T chooses the reader, not the field's type; the field may differ, hence the
    // cast once the value has passed the rule.
    if constexpr (std::is_integral_v<T>) {
        value = Integer(settings, key);
    } else {
        value = Real(settings, key);
    }
    if (value && rule.Holds(*value)) {
        field = static_cast<Field>(*value);
    }
}

void TakeFlag(const QSettings& settings, const char* key, bool& field) {
    if (const std::optional<bool> value = Flag(settings, key)) {
        field = *value;
    }
}

// An experiment's parameter: from 0 (not given) up to `max`, with an uncertainty of 0 or more.
void TakeMeasured(const QSettings& settings, const char* key, const char* uncertaintyKey,
                  double max, Measured& field) {
    // A null key takes the uncertainty alone, for quantities whose value is kept with the run
    // settings (flag length, gate distance). `max` is not looked at then.
    if (key != nullptr) {
        if (const std::optional<double> value = Real(settings, key);
            value && *value >= 0.0 && *value <= max) {
            field.value = *value;
        }
    }
    // Checked apart from the value: with a kept value of -1 and an uncertainty of 0.01, the field
    // keeps its default value but takes the 0.01.
    if (const std::optional<double> uncertainty = Real(settings, uncertaintyKey);
        uncertainty && *uncertainty >= 0.0) {
        field.uncertainty = *uncertainty;
    }
}

// The counterpart of TakeMeasured(): a null key again means the value is kept elsewhere. Ranges
// are checked on reading, not here.
void PutMeasured(QSettings& settings, const char* key, const char* uncertaintyKey,
                 const Measured& value) {
    if (key != nullptr) {
        settings.setValue(Key(key), value.value);
    }
    settings.setValue(Key(uncertaintyKey), value.uncertainty);
}

}  // namespace

KeptSettings::KeptSettings()
    : settings(std::make_unique<QSettings>(QString::fromLatin1(RecentFileList::Organisation),
                                           QString::fromLatin1(RecentFileList::Application))) {}

// Defined here, where QSettings is a complete type, as the unique_ptr needs it to delete the
// object.
KeptSettings::~KeptSettings() = default;

RunSettings KeptSettings::Run(const RunSettings& defaults) const {
    RunSettings run = defaults;
    // The method is const, yet this changes the QSettings object behind the pointer. An early
    // return before endGroup() would put the next method's keys under this group.
    settings->beginGroup(Key(OptionsGroup));
    const QSettings& kept = *settings;
    // Only the rates a sound card is offered: a recording's own rate is the recording's.
    std::int32_t rate = run.sampleRate;
    // Read into a local first, because passing the rule's range is not enough: a rate in range but
    // absent from the list leaves the default in place. With no kept rate, `rate` is the default
    // itself and either outcome of the search keeps it.
    TakeChecked(kept, "SampleRate", SettingRules::SampleRate, rate);
    if (std::ranges::find(CaptureSettings::SampleRates, rate) !=
        CaptureSettings::SampleRates.end()) {
        run.sampleRate = rate;
    }
    TakeChecked(kept, "Decimation", SettingRules::Decimation, run.decimation);
    TakeChecked(kept, "Averages", SettingRules::Averages, run.averages);
    if (const std::optional<QString> mode = Text(kept, "Mode")) {
        // A name that is not recognised leaves the default mode.
        if (const auto named = ProcessingModeNamed(mode->toStdString())) {
            run.processingMode = *named;
        }
    }
    if (const std::optional<QString> channel = Text(kept, "Channel")) {
        if (const auto named = InputChannelNamed(channel->toStdString())) {
            run.channel = *named;
        }
    }
    TakeFlag(kept, "TwoGates", run.twoGates);
    TakeChecked(kept, "Threshold", SettingRules::Threshold, run.threshold);
    TakeChecked(kept, "Hysteresis", SettingRules::Hysteresis, run.hysteresis);
    TakeChecked(kept, "FlagLength", SettingRules::FlagLength, run.flagLength);
    TakeFlag(kept, "Invert", run.invert);
    TakeFlag(kept, "Pendulum", run.pendulum);
    TakeChecked(kept, "GateDistance", SettingRules::GateDistance, run.gateDistance);
    // The B pair is held to the same rules as Threshold and Hysteresis above.
    TakeChecked(kept, "ThresholdB", SettingRules::Threshold, run.thresholdB);
    TakeChecked(kept, "HysteresisB", SettingRules::Hysteresis, run.hysteresisB);
    settings->endGroup();
    return run;
}

void KeptSettings::Keep(const RunSettings& run) {
    settings->beginGroup(Key(OptionsGroup));
    settings->setValue(Key("SampleRate"), run.sampleRate);
    settings->setValue(Key("Decimation"), run.decimation);
    settings->setValue(Key("Averages"), run.averages);
    // Kept by name, so renumbering the enum does no harm, but ProcessingModeNamed() must go on
    // knowing the names written. Only the pointer is passed on, so the name has to end in a null
    // character.
    settings->setValue(Key("Mode"),
                       QString::fromLatin1(ProcessingModeName(run.processingMode).data()));
    settings->setValue(Key("Channel"), QString::fromLatin1(InputChannelName(run.channel).data()));
    settings->setValue(Key("TwoGates"), run.twoGates);
    settings->setValue(Key("Threshold"), run.threshold);
    settings->setValue(Key("Hysteresis"), run.hysteresis);
    settings->setValue(Key("FlagLength"), run.flagLength);
    settings->setValue(Key("Invert"), run.invert);
    settings->setValue(Key("Pendulum"), run.pendulum);
    settings->setValue(Key("GateDistance"), run.gateDistance);
    settings->setValue(Key("ThresholdB"), run.thresholdB);
    settings->setValue(Key("HysteresisB"), run.hysteresisB);
    settings->endGroup();
    // On the disk at once: a crash a moment later keeps it.
    settings->sync();
}

ExperimentSetup KeptSettings::Experiment(const ExperimentSetup& defaults) const {
    ExperimentSetup setup = defaults;
    settings->beginGroup(Key(ExperimentGroup));
    const QSettings& kept = *settings;
    if (const std::optional<QString> key = Text(kept, "Experiment")) {
        if (const auto named = ExperimentSetup::Keyed(key->toStdString())) {
            setup.experiment = *named;
        }
    }
    // Only the uncertainty belongs to this group; Run() reads the flag length itself. The 0.0
    // stands in for a maximum that is not used.
    TakeMeasured(kept, nullptr, "FlagLengthUncertainty", 0.0, setup.flagLength);
    TakeMeasured(kept, "PendulumLength", "PendulumLengthUncertainty",
                 ExperimentSetup::MaxPendulumLength, setup.pendulumLength);
    // No amplitude (or 0) means the period is not corrected for the swing.
    Measured amplitude = setup.amplitude.value_or(Measured{});
    // TakeMeasured() needs a Measured to fill, so the optional is unpacked for the call and built
    // again after it. A kept amplitude of 0 with an uncertainty of 0.5 ends as no amplitude at
    // all, even over a default that has one; a missing key leaves the default's value.
    TakeMeasured(kept, "Amplitude", "AmplitudeUncertainty", ExperimentSetup::MaxAmplitude,
                 amplitude);
    setup.amplitude.reset();
    if (amplitude.value > 0.0) {
        setup.amplitude = amplitude;
    }
    TakeMeasured(kept, "StripeSpacing", "StripeSpacingUncertainty",
                 ExperimentSetup::MaxStripeSpacing, setup.stripeSpacing);
    // Compared as a 64-bit number before the cast, so a huge kept number is refused instead of
    // being cut down to some valid int.
    if (const std::optional<std::int64_t> spokes = Integer(kept, "Spokes");
        spokes && *spokes >= 0 && *spokes <= ExperimentSetup::MaxSpokes) {
        setup.spokes = static_cast<int>(*spokes);
    }
    TakeMeasured(kept, "PulleyRadius", "PulleyRadiusUncertainty", ExperimentSetup::MaxPulleyRadius,
                 setup.pulleyRadius);
    TakeMeasured(kept, nullptr, "GateDistanceUncertainty", 0.0, setup.gateDistance);
    settings->endGroup();
    return setup;
}

void KeptSettings::Keep(const ExperimentSetup& setup) {
    settings->beginGroup(Key(ExperimentGroup));
    settings->setValue(Key("Experiment"),
                       QString::fromLatin1(ExperimentSetup::KeyOf(setup.experiment).data()));
    PutMeasured(*settings, nullptr, "FlagLengthUncertainty", setup.flagLength);
    PutMeasured(*settings, "PendulumLength", "PendulumLengthUncertainty", setup.pendulumLength);
    // An absent amplitude is written too; otherwise the one kept earlier would come back at the
    // next reading.
    PutMeasured(*settings, "Amplitude", "AmplitudeUncertainty",
                setup.amplitude.value_or(Measured{}));
    PutMeasured(*settings, "StripeSpacing", "StripeSpacingUncertainty", setup.stripeSpacing);
    settings->setValue(Key("Spokes"), setup.spokes);
    PutMeasured(*settings, "PulleyRadius", "PulleyRadiusUncertainty", setup.pulleyRadius);
    PutMeasured(*settings, nullptr, "GateDistanceUncertainty", setup.gateDistance);
    settings->endGroup();
    // On the disk at once: a crash a moment later keeps it.
    settings->sync();
}

// A view with only the fields that are kept, the others at ViewState's own defaults. A further
// kept field has to be added here, in View() and in Keep().
ViewState KeptSettings::KeptPart(const ViewState& view) {
    ViewState kept;
    kept.displayMode = view.displayMode;
    kept.showTimeInstants = view.showTimeInstants;
    kept.showTimeDifferences = view.showTimeDifferences;
    kept.showObjectSpeed = view.showObjectSpeed;
    return kept;
}

ViewState KeptSettings::View(const ViewState& defaults) const {
    ViewState view = defaults;
    settings->beginGroup(Key(ViewGroup));
    const QSettings& kept = *settings;
    // The display is kept as a number, so the enum's order is part of the stored format. The test
    // relies on Meter and LevelCrossing being its ends with no gaps between them.
    if (const std::optional<std::int64_t> display = Integer(kept, "Display");
        display && *display >= static_cast<int>(DisplayMode::Meter) &&
        *display <= static_cast<int>(DisplayMode::LevelCrossing)) {
        view.displayMode = static_cast<DisplayMode>(*display);
    }
    TakeFlag(kept, "TimeInstants", view.showTimeInstants);
    TakeFlag(kept, "TimeDifferences", view.showTimeDifferences);
    TakeFlag(kept, "ObjectSpeed", view.showObjectSpeed);
    settings->endGroup();
    return view;
}

void KeptSettings::Keep(const ViewState& view) {
    settings->beginGroup(Key(ViewGroup));
    settings->setValue(Key("Display"), static_cast<int>(view.displayMode));
    settings->setValue(Key("TimeInstants"), view.showTimeInstants);
    settings->setValue(Key("TimeDifferences"), view.showTimeDifferences);
    settings->setValue(Key("ObjectSpeed"), view.showObjectSpeed);
    settings->endGroup();
    // On the disk at once: a crash a moment later keeps it.
    settings->sync();
}

WindowLayout KeptSettings::Window() const {
    WindowLayout layout;
    settings->beginGroup(Key(WindowGroup));
    // QMainWindow checks the geometry and the state it is given; anything else is no layout.
    const QVariant geometry = settings->value(Key("Geometry"));
    // The exact type is asked for, since a plain text would also convert to a byte array. On a
    // mismatch the layout's own default stays.
    if (geometry.typeId() == QMetaType::QByteArray) {
        layout.geometry = geometry.toByteArray();
    }
    const QVariant state = settings->value(Key("State"));
    if (state.typeId() == QMetaType::QByteArray) {
        layout.state = state.toByteArray();
    }
    TakeFlag(*settings, "StatusBar", layout.statusBar);
    settings->endGroup();
    return layout;
}

void KeptSettings::Keep(const WindowLayout& layout) {
    settings->beginGroup(Key(WindowGroup));
    settings->setValue(Key("Geometry"), layout.geometry);
    settings->setValue(Key("State"), layout.state);
    settings->setValue(Key("StatusBar"), layout.statusBar);
    settings->endGroup();
    // On the disk at once: a crash a moment later keeps it.
    settings->sync();
}

// Works through a KeptSettings of its own on the same store. Removing a group removes the keys
// under it; whatever the store holds outside these four groups stays. No sync() is needed, as the
// QSettings destructor writes pending changes when `kept` goes.
void KeptSettings::Forget() {
    KeptSettings kept;
    for (const char* group : {OptionsGroup, ExperimentGroup, ViewGroup, WindowGroup}) {
        kept.settings->remove(Key(group));
    }
}

}  // namespace sonotime
