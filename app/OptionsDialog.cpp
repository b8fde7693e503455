#include "OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "SettingRules.h"

namespace sonotime {

namespace {

// Divisor for turning a rate into a list index, so the first entry of the rate table has to stay
// its lowest and must not be 0.
constexpr std::int32_t LowestSampleRate = AcquisitionSettings::SampleRates.front();

// Dialog geometry is given in dialog units: a quarter of the font's average character width
// horizontally and an eighth of its height vertically, so the dialog grows with its font.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The alphabet has 52 letters, so the width over 26 is twice the average; adding one and
        // halving rounds it to the nearest pixel. A width of 312 gives 12, then 13 / 2 = 6.
        baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
        baseY = metrics.height();
    }
    // Half the divisor is added before dividing, here and in Y, so sizes round to the nearest
    // pixel instead of down. With baseX 6, 226 units become 1358 / 4 = 339 pixels.
    int X(int units) const { return (units * baseX + 2) / 4; }
    int Y(int units) const { return (units * baseY + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

  private:
    int baseX = 6;
    int baseY = 13;
};

// The byte text of a control without surrounding blanks and with one leading plus sign
// removed; anything beyond Latin-1 becomes '?' and so fails to parse.
QByteArray NumberText(const QLineEdit* edit) {
    QByteArray text = edit->text().trimmed().toLatin1();
    // from_chars accepts no plus sign, so "+5" has to become "5" first. "+-5" is left alone
    // because stripping it would turn it into a valid -5.
    if (text.startsWith('+') && !text.startsWith("+-") && !text.startsWith("++")) {
        text.remove(0, 1);
    }
    return text;
}

// The number with the user's decimal separator ("0,2" in a German locale) written with the full
// stop, which is taken as well.
QByteArray WithFullStop(QByteArray text) {
    const QString separator = QLocale().decimalPoint();
    if (separator.size() == 1 && separator != QLatin1String(".") &&
        separator.front().unicode() < 0x80 && !text.contains('.')) {
        text.replace(separator.front().toLatin1(), '.');
    }
    return text;
}

// A decimal integer, or nothing. A number too large for 32 bits saturates, so that it fails
// the range check as the out-of-range number it is rather than as "not an integer".
std::optional<std::int32_t> ParseInteger(const QByteArray& text) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Text left over, as in "12x", makes stop differ from end. Empty text does not, since both are
    // the same pointer, and is caught by the error code instead.
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    // from_chars leaves value untouched when the number overflows, so the sign in the text decides
    // which limit stands in for it. The clamp below then brings it to 32 bits: 5000000000 ends as
    // 2147483647.
    if (error == std::errc::result_out_of_range) {
        value = text.startsWith('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Tells text that is no number from a number a double cannot hold, because ReadReal answers the
// two with different messages.
enum class RealParse { Number, NotANumber, Unrepresentable };

// A finite decimal real with the full stop; "inf" and "nan" are not numbers a user means.
RealParse ParseReal(const QByteArray& text, double& value) {
    const char* begin = text.constData();
    const char* end = begin + text.size();
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    // The test for empty text is needed because stop equals end there too.
    if (stop != end || begin == end) {
        return RealParse::NotANumber;
    }
    if (error == std::errc::result_out_of_range) {
        return RealParse::Unrepresentable;
    }
    // from_chars does parse "inf" and "nan" without an error, so they are turned away here. The
    // caller's value is written only after this point and stays as it was on every failure.
    if (error != std::errc() || !std::isfinite(parsed)) {
        return RealParse::NotANumber;
    }
    value = parsed;
    return RealParse::Number;
}

// "%.*g" with precision 15 in the C locale: 0.1 shows as 0.1, -1 as -1.
QString FormatReal(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string's length comes from the returned pointer.
    // Fifteen digits with sign, point and exponent fit well within the buffer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// `value` to `decimals` places without the zeros that end it: 0.1093994140625 to five places
// shows as 0.1094, 0.022 as 0.022, 20000 as 20000.
QString FormatToPlaces(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A sample is one of 65536 steps of full scale, 0.00003 apart: five places tell every level
// the detector can tell apart. A frequency in hertz (FM demodulation) needs no more than two.
int LevelPlaces(ProcessingMode mode) {
    return mode == ProcessingMode::FmDemodulation ? 2 : 5;
}
// Lengths in metres to the hundredth of a millimetre, more than a calliper gives.
constexpr int LengthPlaces = 5;

// "%.1lf" in the C locale.
QString FormatOneDecimal(double value) {
    char buffer[64];
    // Fixed notation writes every digit before the point, so the buffer bounds the values allowed.
    // SetQuotient passes only 32-bit quotients, which need at most 13 characters.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The product in 32-bit arithmetic. Values that failed their range check may be large, so it
// wraps around as unsigned arithmetic does instead of overflowing.
std::int32_t WrappingProduct(std::int32_t a, std::int32_t b) {
    // Signed overflow would be undefined, so the multiplication is done unsigned. 100000 x 100000
    // yields 1410065408, and 65536 x 65536 yields 0, which SetQuotient must then handle as a zero
    // divisor.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The division is done in integers before the conversion to double, so the decimal shown is always
// 0: 44100 / 16 appears as 2756.0.
void SetQuotient(QLineEdit* edit, std::int32_t rate, std::int32_t divisor) {
    if (divisor == 0) {
        edit->clear();
        return;
    }
    // rate is positive, so rate / divisor cannot overflow, not even for the lowest divisor.
    edit->setText(FormatOneDecimal(static_cast<double>(rate / divisor)));
}

// Sets a flag for the duration of a scope and restores what it held before.
class FlagScope {
  public:
    // The old value is saved in the initialiser list, before the body raises the flag. Restoring
    // it, rather than writing false, keeps an inner scope from lowering the flag of an outer one.
    explicit FlagScope(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~FlagScope() { flag = previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag;
    bool previous;
};

}  // namespace

// Shared by all dialogs, since it is static. The default blocks in exec until the box is closed,
// and Fail relies on this to set the focus afterwards.
std::function<void(QWidget*, const QString&)> OptionsDialog::showMessage = [](QWidget* parent,
                                                                              const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Sonotime"), text, QMessageBox::Ok,
                    parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
};

OptionsDialog::OptionsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Options Dialog"));
    setObjectName(QStringLiteral("optionsDialog"));
    CreateControls();

    // Connected only after CreateControls: the pointers are null before it, and adding the first
    // rate to the empty list already changes the current index.
    connect(rateList, &QComboBox::currentIndexChanged, this, [this] { OnSamplingChanged(); });
    // textChanged also fires when the program sets the text, not just on typing, which is why
    // OnSamplingChanged has to look at the exchanging flag.
    connect(decimationEdit, &QLineEdit::textChanged, this, [this] { OnSamplingChanged(); });
    connect(averagesEdit, &QLineEdit::textChanged, this, [this] { OnSamplingChanged(); });
    connect(twoGatesBox, &QCheckBox::toggled, this, [this] { EnableGateControls(); });
    connect(okButton, &QPushButton::clicked, this, &OptionsDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &OptionsDialog::reject);
}

void OptionsDialog::CreateControls() {
    const DialogUnits units(font());
    setFixedSize(units.X(226), units.Y(210));

    // Group boxes first, so that the controls drawn over their frames lie above them.
    auto addGroup = [&](const char* title, QRect area) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        group->setGeometry(area);
        group->setFocusPolicy(Qt::NoFocus);
    };
    addGroup("Sampling parameters", units.Rect(6, 0, 216, 66));
    addGroup("For processed data", units.Rect(114, 6, 102, 54));
    addGroup("Level crossing detector", units.Rect(6, 66, 132, 72));
    addGroup("Gates", units.Rect(6, 138, 216, 68));

    // Every label sits on the row of the control it names; it takes that control's height
    // so that its text lines up with the control's, and it never clips its text, even with a
    // font wider than the one the units assume.
    auto addLabel = [&](const char* text, QRect area) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        area.setWidth(std::max(area.width(), label->sizeHint().width()));
        area.setHeight(units.Y(14));
        label->setGeometry(area);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto addEdit = [&](const char* name, QRect area, bool readOnly) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(area);
        edit->setReadOnly(readOnly);
        edit->setFrame(true);
        return edit;
    };

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(units.Rect(156, 72, 50, 14));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(units.Rect(156, 96, 50, 14));

    addLabel("Sample rate", units.Rect(12, 12, 39, 8));
    rateList = new QComboBox(this);
    rateList->setObjectName(QStringLiteral("rateList"));
    rateList->setEditable(false);
    rateList->setGeometry(units.Rect(66, 12, 42, 14));
    for (int k = 0; k < RateCount; ++k) {
        rateList->addItem(QString::number(SampleRateForIndex(k)), SampleRateForIndex(k));
    }
    addLabel("Decimation", units.Rect(12, 30, 36, 8));
    decimationEdit = addEdit("decimationEdit", units.Rect(66, 30, 42, 14), false);
    addLabel("Averages", units.Rect(12, 48, 32, 8));
    averagesEdit = addEdit("averagesEdit", units.Rect(66, 48, 42, 14), false);

    addLabel("Frequency", units.Rect(120, 19, 35, 8));
    frequencyEdit = addEdit("frequencyEdit", units.Rect(156, 19, 42, 14), true);
    addLabel("Hz", units.Rect(204, 19, 9, 8));
    addLabel("Data rate", units.Rect(120, 39, 32, 8));
    dataRateEdit = addEdit("dataRateEdit", units.Rect(156, 39, 42, 14), true);
    addLabel("Hz", units.Rect(204, 39, 9, 8));

    addLabel("Threshold", units.Rect(12, 78, 32, 8));
    thresholdEdit = addEdit("thresholdEdit", units.Rect(66, 78, 66, 14), false);
    addLabel("Hystheresis", units.Rect(12, 97, 38, 8));
    hysteresisEdit = addEdit("hysteresisEdit", units.Rect(66, 97, 66, 14), false);
    addLabel("Flag length [m]", units.Rect(12, 116, 52, 8));
    flagLengthEdit = addEdit("flagLengthEdit", units.Rect(66, 116, 66, 14), false);

    addLabel("Channel", units.Rect(12, 150, 30, 8));
    channelList = new QComboBox(this);
    channelList->setObjectName(QStringLiteral("channelList"));
    channelList->setEditable(false);
    channelList->setGeometry(units.Rect(66, 150, 42, 14));
    channelList->addItem(QStringLiteral("Left"));
    channelList->addItem(QStringLiteral("Right"));
    twoGatesBox = new QCheckBox(QStringLiteral("Two gates"), this);
    twoGatesBox->setObjectName(QStringLiteral("twoGatesBox"));
    twoGatesBox->setGeometry(units.Rect(120, 150, 90, 14));
    twoGatesBox->setToolTip(
        QStringLiteral("Gate A on the left channel, gate B on the right: the time from gate to "
                       "gate, the speeds at both and the acceleration"));
    addLabel("Gate distance [m]", units.Rect(12, 169, 64, 8));
    gateDistanceEdit = addEdit("gateDistanceEdit", units.Rect(80, 169, 32, 14), false);
    addLabel("Threshold B", units.Rect(120, 169, 50, 8));
    thresholdBEdit = addEdit("thresholdBEdit", units.Rect(172, 169, 44, 14), false);
    addLabel("Hystheresis B", units.Rect(120, 188, 50, 8));
    hysteresisBEdit = addEdit("hysteresisBEdit", units.Rect(172, 188, 44, 14), false);

    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, rateList);
    setTabOrder(rateList, decimationEdit);
    setTabOrder(decimationEdit, averagesEdit);
    setTabOrder(averagesEdit, thresholdEdit);
    setTabOrder(thresholdEdit, hysteresisEdit);
    setTabOrder(hysteresisEdit, flagLengthEdit);
    setTabOrder(flagLengthEdit, channelList);
    setTabOrder(channelList, twoGatesBox);
    setTabOrder(twoGatesBox, gateDistanceEdit);
    setTabOrder(gateDistanceEdit, thresholdBEdit);
    setTabOrder(thresholdBEdit, hysteresisBEdit);
    setTabOrder(hysteresisBEdit, dataRateEdit);
    setTabOrder(dataRateEdit, frequencyEdit);
}

std::int32_t OptionsDialog::RateIndexForSampleRate(std::int32_t sampleRate) {
    // With 11025 as the lowest rate, 22050 gives 2 - 1 = 1, while 44100 gives 4 - 1 = 3 and needs
    // the clamp to reach the last index, 2. A rate between the entries is accepted too, but comes
    // back from SampleRateForIndex as the rate of its entry.
    return std::clamp(sampleRate / LowestSampleRate - 1, 0, RateCount - 1);
}

std::int32_t OptionsDialog::SampleRateForIndex(std::int32_t rateIndex) {
    // Clamping before the cast matters: the index -1, which a combo box reports when nothing is
    // selected, would otherwise become a huge unsigned number.
    return AcquisitionSettings::SampleRates[static_cast<std::size_t>(
        std::clamp(rateIndex, 0, RateCount - 1))];
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again keeps what its controls hold; loading the fields a second
    // time would overwrite it.
    if (!initialised) {
        initialised = true;
        OnInitDialog();
    }
}

void OptionsDialog::OnInitDialog() {
    DoDataExchange(false);
    // Loading the controls raises the exchanging flag and so mutes OnSamplingChanged, which leaves
    // the derived fields to be filled here.
    UpdateDerivedFields();
    okButton->setFocus(Qt::OtherFocusReason);
}

bool OptionsDialog::DoDataExchange(bool saveAndValidate) {
    const FlagScope scope(exchanging);
    if (!saveAndValidate) {
        SelectRate(settings.sampleRate);
        decimationEdit->setText(QString::number(settings.decimation));
        averagesEdit->setText(QString::number(settings.averages));
        const int levelPlaces = LevelPlaces(settings.processingMode);
        ShowReal(thresholdEdit, settings.threshold, levelPlaces);
        ShowReal(hysteresisEdit, settings.hysteresis, levelPlaces);
        ShowReal(flagLengthEdit, settings.flagLength, LengthPlaces);
        channelList->setCurrentIndex(settings.channel == InputChannel::Right ? 1 : 0);
        twoGatesBox->setChecked(settings.twoGates);
        ShowReal(gateDistanceEdit, settings.gateDistance, LengthPlaces);
        ShowReal(thresholdBEdit, settings.thresholdB, levelPlaces);
        ShowReal(hysteresisBEdit, settings.hysteresisB, levelPlaces);
        EnableGateControls();
        return true;
    }
    settings.sampleRate = SelectedRate();
    settings.channel = channelList->currentIndex() == 1 ? InputChannel::Right : InputChannel::Left;
    settings.twoGates = twoGatesBox->isChecked();
    return ReadInteger(decimationEdit, settings.decimation, SettingRules::Decimation) &&
           ReadInteger(averagesEdit, settings.averages, SettingRules::Averages) &&
           ReadReal(thresholdEdit, settings.threshold, SettingRules::Threshold) &&
           ReadReal(hysteresisEdit, settings.hysteresis, SettingRules::Hysteresis) &&
           ReadReal(flagLengthEdit, settings.flagLength, SettingRules::FlagLength) &&
           ReadReal(gateDistanceEdit, settings.gateDistance, SettingRules::GateDistance) &&
           ReadReal(thresholdBEdit, settings.thresholdB, SettingRules::Threshold) &&
           ReadReal(hysteresisBEdit, settings.hysteresisB, SettingRules::Hysteresis);
}

void OptionsDialog::SelectRate(std::int32_t sampleRate) {
    int entry = rateList->findData(sampleRate);
    if (entry < 0 && SettingRules::SampleRate.Holds(sampleRate)) {
        // A recording's own rate, which no sound card is asked for: shown as it is.
        rateList->addItem(QString::number(sampleRate), sampleRate);
        entry = rateList->count() - 1;
    }
    rateList->setCurrentIndex(entry >= 0 ? entry : RateIndexForSampleRate(sampleRate));
}

std::int32_t OptionsDialog::SelectedRate() const {
    return rateList->currentData().toInt();
}

void OptionsDialog::ShowReal(QLineEdit* edit, double value, int decimals) {
    const QString text = FormatToPlaces(value, decimals);
    edit->setText(text);
    shownReals.insert(edit, ShownReal{text, value});
}

// Disabling a control leaves its content in place, so switching between one gate and two loses
// nothing typed. It sets only the enabling and is called both from the check box and after
// loading.
void OptionsDialog::EnableGateControls() {
    const bool two = twoGatesBox->isChecked();
    channelList->setEnabled(!two);
    gateDistanceEdit->setEnabled(two);
    thresholdBEdit->setEnabled(two);
    hysteresisBEdit->setEnabled(two);
}

bool OptionsDialog::ReadInteger(QLineEdit* edit, std::int32_t& field,
                                const SettingRule<std::int64_t>& rule) {
    const auto min = static_cast<std::int32_t>(rule.min);
    const auto max = static_cast<std::int32_t>(rule.max);
    const std::optional<std::int32_t> value = ParseInteger(NumberText(edit));
    if (!value) {
        Fail(edit, QStringLiteral("Please enter an integer."));
        return false;
    }
    field = *value;
    if (field < min || field > max) {
        Fail(edit, QStringLiteral("Please enter an integer between %1 and %2.")
                       .arg(QString::number(min), QString::number(max)));
        return false;
    }
    return true;
}

bool OptionsDialog::ReadReal(QLineEdit* edit, double& field, const SettingRule<double>& rule) {
    const double min = rule.min;
    const double max = rule.max;
    double value = 0.0;
    // A number shown to fewer places than it holds stays whole unless the user edits it, so
    // that OK without a change changes nothing.
    RealParse parsed = RealParse::Number;
    if (const auto shown = shownReals.constFind(edit);
        shown != shownReals.constEnd() && shown->text == edit->text()) {
        value = shown->value;
    } else {
        parsed = ParseReal(WithFullStop(NumberText(edit)), value);
    }
    switch (parsed) {
        case RealParse::NotANumber:
            Fail(edit, QStringLiteral("Please enter a number."));
            return false;
        case RealParse::Unrepresentable:
            // Beyond what a double holds, hence beyond the range; the field keeps its value.
            break;
        case RealParse::Number:
            field = value;
            if (field >= min && field <= max) {
                return true;
            }
            break;
    }
    Fail(edit, QStringLiteral("Please enter a number between %1 and %2.")
                   .arg(FormatReal(min), FormatReal(max)));
    return false;
}

void OptionsDialog::Fail(QLineEdit* edit, const QString& message) {
    // The message comes first because the box takes the focus while it is open. With the text
    // selected afterwards, the next key replaces the rejected entry.
    showMessage(this, message);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void OptionsDialog::OnSamplingChanged() {
    if (exchanging) {
        return;
    }
    // The result is not needed. After "abc" in the decimation edit the fields keep their previous
    // decimation and averages, and the derived fields are computed from those.
    DoDataExchange(true);
    UpdateDerivedFields();
}

void OptionsDialog::UpdateDerivedFields() {
    const std::int32_t rate = SelectedRate();
    SetQuotient(frequencyEdit, rate, settings.decimation);
    SetQuotient(dataRateEdit, rate, WrappingProduct(settings.decimation, settings.averages));
}

void OptionsDialog::accept() {
    // On a failed check the dialog stays open with the focus on the offending edit. Cancel goes to
    // reject and checks nothing.
    if (DoDataExchange(true)) {
        QDialog::accept();
    }
}

bool RunOptionsDialog(QWidget* parent, RunSettings& settings, std::int32_t shownRate) {
    OptionsDialog dialog(parent);
    dialog.settings = settings;
    if (shownRate != 0) {
        dialog.settings.sampleRate = shownRate;
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const std::int32_t captureRate = settings.sampleRate;
    settings = dialog.settings;
    if (std::ranges::find(CaptureSettings::SampleRates, settings.sampleRate) ==
        CaptureSettings::SampleRates.end()) {
        // The recording's rate left chosen: the next run is captured at the rate it had.
        settings.sampleRate = captureRate;
    }
    return true;
}

}  // namespace sonotime
