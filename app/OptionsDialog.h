#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

#include "AcquisitionSettings.h"
#include "RunSettings.h"
#include "SettingRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QString;
class QWidget;

namespace sonotime {

// The "Options Dialog": the sampling parameters (sample rate, decimation, averages), the
// level-crossing detector's threshold, hysteresis and flag length, and the gates: the channel of
// one gate, or two gates (A on the left channel, B on the right) with their distance and gate B's
// own threshold and hysteresis. The carrier frequency and the rate of processed values are
// derived from the sampling parameters while the user edits.
//
// `settings` is a copy; the dialog reads it into its controls when it is shown and writes the
// controls back into it, validated, on OK and on every change of the sampling parameters.
// Numbers are shown with the full stop, whatever the user's locale, to the places they are
// measured to (a threshold to the sample's step, a length to a hundredth of a millimetre);
// the locale's decimal separator is taken as well as the full stop. The ranges are the
// settings' own (SettingRules). A rate no sound card is offered (a 48 kHz recording's) is
// listed as it is.
class OptionsDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int RateCount = static_cast<int>(AcquisitionSettings::SampleRates.size());

    explicit OptionsDialog(QWidget* parent = nullptr);

    // List entry k stands for 11025 x 2^k frames per second; rates above 44100 select the
    // last entry, rates below 11025 the first.
    static std::int32_t RateIndexForSampleRate(std::int32_t sampleRate);
    static std::int32_t SampleRateForIndex(std::int32_t rateIndex);

    // Shows a validation message, modal with one OK button. Tests replace it to read the text
    // without entering a modal loop.
    static std::function<void(QWidget* parent, const QString& text)> showMessage;

    // With saveAndValidate false the settings are written into the controls. Otherwise the
    // controls are read into the settings in the order list, decimation, averages, threshold,
    // hysteresis, flag length, channel, two gates, gate distance, gate B's threshold and
    // hysteresis; the first field that is not a number or lies outside its range stops
    // the exchange with its message, gets the focus with its whole text selected, and false is
    // returned. Fields read before it keep their new values, and so does a number outside
    // its range.
    bool DoDataExchange(bool saveAndValidate);
    // Validates the whole dialog, then recomputes the derived fields whatever the outcome.
    void OnSamplingChanged();
    // Frequency = rate / decimation and data rate = rate / (decimation x averages), in
    // integers; a field whose divisor is 0 is left empty.
    void UpdateDerivedFields();

    // What the dialog edits: the sampling parameters, both gates' detectors and the gates.
    RunSettings settings = RunSettings::Defaults();

  public Q_SLOTS:
    // Closes with OK only when every field passes its check.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();
    void OnInitDialog();
    bool ReadInteger(QLineEdit* edit, std::int32_t& field, const SettingRule<std::int64_t>& rule);
    bool ReadReal(QLineEdit* edit, double& field, const SettingRule<double>& rule);
    // Selects the entry of `sampleRate`, adding it to the list when it is none of the
    // capture rates.
    void SelectRate(std::int32_t sampleRate);
    std::int32_t SelectedRate() const;
    // Writes `value` to `decimals` places into `edit` and remembers it whole.
    void ShowReal(QLineEdit* edit, double value, int decimals);
    void Fail(QLineEdit* edit, const QString& message);
    // One gate's channel, or two gates' distance and gate B's band: the other is disabled.
    void EnableGateControls();

    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QComboBox* rateList = nullptr;
    QLineEdit* decimationEdit = nullptr;
    QLineEdit* averagesEdit = nullptr;
    QLineEdit* thresholdEdit = nullptr;
    QLineEdit* hysteresisEdit = nullptr;
    QLineEdit* flagLengthEdit = nullptr;
    QComboBox* channelList = nullptr;
    QCheckBox* twoGatesBox = nullptr;
    QLineEdit* gateDistanceEdit = nullptr;
    QLineEdit* thresholdBEdit = nullptr;
    QLineEdit* hysteresisBEdit = nullptr;
    QLineEdit* frequencyEdit = nullptr;
    QLineEdit* dataRateEdit = nullptr;

    // What each real field was given and the text it showed for it.
    struct ShownReal {
        QString text;
        double value = 0.0;
    };
    QHash<const QLineEdit*, ShownReal> shownReals;

    // Writing into the controls must not start a validation, nor may a message box shown in
    // the middle of one start another.
    bool exchanging = false;
    bool initialised = false;
};

// The "Options" command: shows the options dialog with a copy of `settings` and hands the edited
// settings back whole, into `settings`, only when it is closed with OK. Returns true then.
// `shownRate`, when not 0, is the rate of the run shown, which the dialog shows; a rate no sound
// card is offered, left chosen, leaves the settings' capture rate as it was.
bool RunOptionsDialog(QWidget* parent, RunSettings& settings, std::int32_t shownRate = 0);

}  // namespace sonotime
