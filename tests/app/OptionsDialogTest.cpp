/*
 * Drives the options dialog through its real controls and checks the texts it shows, the
 * validation messages it raises and the settings it hands back. Tests open it in two ways:
 * ShownDialog keeps it non-modal so that the test body can work on it directly, while
 * WhenDialogOpens queues a callback for the modal loop that RunOptionsDialog starts, and so has to
 * be called first. Messages go to one shared list, because initTestCase swaps the dialog's message
 * hook for a recorder; the list is emptied before each test and wherever a test wants to count
 * from zero. The expected frequency and data rate come from integer division of the sample rate by
 * decimation, and by decimation times averages.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "MeasurementEngine.h"
#include "OptionsDialog.h"

using sonotime::AcquisitionSettings;
using sonotime::MeasurementEngine;
using sonotime::OptionsDialog;
using sonotime::RunSettings;

namespace {

// Every validation message the dialog showed; the real, modal message box is kept aside for
// the one test that looks at it.
QStringList messages;
// Empty until initTestCase copies the dialog's own hook into it, so it can't be used before that
// slot has run.
std::function<void(QWidget*, const QString&)> realMessageBox;

// Compared as whole strings by several tests, so the wording and both bounds have to match the
// dialog's text exactly.
const QString DecimationRangeMessage = QStringLiteral("Please enter an integer between 4 and 441.");
const QString ThresholdRangeMessage = QStringLiteral("Please enter a number between -1 and 20000.");

// Looks a control up by object name and by type, at any depth below the dialog. A miss ends the
// whole run through qFatal: a failed QVERIFY in a helper would merely return to the caller, which
// would then go on with a null pointer. Callers may therefore use the result unchecked.
template <class Widget>
Widget* Child(QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("the dialog has no control %s", name);
    }
    return widget;
}
QLineEdit* Edit(QWidget& dialog, const char* name) {
    return Child<QLineEdit>(dialog, name);
}
QPushButton* Button(QWidget& dialog, const char* name) {
    return Child<QPushButton>(dialog, name);
}
QComboBox* RateList(QWidget& dialog) {
    return Child<QComboBox>(dialog, "rateList");
}

// An options dialog on screen, filled as the "Options" command fills it at start-up.
struct ShownDialog {
    // The settings go in before show(), since nothing here calls DoDataExchange: the texts that
    // the tests read are filled in by the showing itself. Settings changed later need an explicit
    // DoDataExchange(false), as in numbersUseTheFullStopInAnyLocale.
    explicit ShownDialog(const RunSettings& settings = RunSettings::Defaults()) {
        dialog.settings = settings;
        dialog.show();
        dialog.activateWindow();
        // hasFocus() is true only in the active window, so tests that ask for it depend on this
        // wait. It merely warns on failure, because tests that compare texts and settings can
        // still run.
        if (!QTest::qWaitForWindowActive(&dialog)) {
            qWarning("the dialog did not become the active window");
        }
        // Counting starts after the filling, so a test sees just the messages its own edits and
        // clicks cause.
        messages.clear();
    }
    QLineEdit* edit(const char* name) { return Edit(dialog, name); }
    void ClickOk() { QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton); }

    OptionsDialog dialog;
};

// Runs `inside` on the options dialog once RunOptionsDialog shows it modally. A dialog the
// test left open is cancelled, so that a failed check cannot hang the run.
void WhenDialogOpens(std::function<void(OptionsDialog&)> inside) {
    // The timer fires on the first pass of an event loop, which is the one that RunOptionsDialog
    // runs for its modal dialog. The callback is captured by value because this function has
    // returned by then.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            qFatal("no modal options dialog is open");
        }
        // A failed QCOMPARE in the callback returns from the callback alone. The failure is
        // recorded, control comes back here, and the dialog still gets closed below.
        inside(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

// Edits every field of an open dialog as a user would: a new list entry, then the texts.
void EditAllFields(OptionsDialog& dialog) {
    // Entry 0 is 11025, so with decimation 10 and averages 3 the derived fields end at 11025 / 10
    // = 1102 and 11025 / 30 = 367. The values are all in range and differ from the defaults, so no
    // message appears and a setting that was not written back shows up.
    RateList(dialog)->setCurrentIndex(0);
    Edit(dialog, "decimationEdit")->setText(QStringLiteral("10"));
    Edit(dialog, "averagesEdit")->setText(QStringLiteral("3"));
    Edit(dialog, "thresholdEdit")->setText(QStringLiteral("0.5"));
    Edit(dialog, "hysteresisEdit")->setText(QStringLiteral("0.2"));
    Edit(dialog, "flagLengthEdit")->setText(QStringLiteral("0.05"));
}

// Plays the part of the caller's own settings: RunOptionsDialog gets them by reference, and the
// tests then look at what it changed or left alone.
struct ProgramDefaults {
    RunSettings settings = RunSettings::Defaults();
};

}  // namespace

// Qt Test runs the private slots one by one. A slot ending in _data fills the table for the slot
// of the same name, which then runs once per row; init comes before each of those runs,
// initTestCase once before them all.
class OptionsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // The copy has to come before the assignment below, otherwise the recorder itself would be
        // kept as the real box.
        realMessageBox = OptionsDialog::showMessage;
        // The recorder returns at once. A modal box would stop the test inside the very call that
        // raised it, until someone clicked.
        OptionsDialog::showMessage = [](QWidget*, const QString& text) { messages << text; };
    }
    void init() { messages.clear(); }

    void opensWithTheProgramDefaults() {
        ProgramDefaults program;
        WhenDialogOpens([](OptionsDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Options Dialog"));
            QCOMPARE(RateList(dialog)->currentText(), QStringLiteral("44100"));
            QCOMPARE(Edit(dialog, "decimationEdit")->text(), QStringLiteral("44"));
            QCOMPARE(Edit(dialog, "averagesEdit")->text(), QStringLiteral("1"));
            QCOMPARE(Edit(dialog, "thresholdEdit")->text(), QStringLiteral("0.1"));
            QCOMPARE(Edit(dialog, "hysteresisEdit")->text(), QStringLiteral("0.01"));
            QCOMPARE(Edit(dialog, "flagLengthEdit")->text(), QStringLiteral("0.022"));
            // 44100 / 44 is 1002.27 and shows as 1002.0: the quotient is cut to an integer and
            // then written with one decimal place. With averages at 1 the data rate is the same
            // number.
            QCOMPARE(Edit(dialog, "frequencyEdit")->text(), QStringLiteral("1002.0"));
            QCOMPARE(Edit(dialog, "dataRateEdit")->text(), QStringLiteral("1002.0"));
            QVERIFY(Edit(dialog, "frequencyEdit")->isReadOnly());
            QVERIFY(Edit(dialog, "dataRateEdit")->isReadOnly());
            // Focus starts on the default button, so Return right after opening accepts the
            // settings as they are.
            QCOMPARE(dialog.focusWidget(), Button(dialog, "okButton"));
            QVERIFY(Button(dialog, "okButton")->isDefault());
            // Writing the values into the controls validated nothing.
            QVERIFY(messages.isEmpty());
        });
        // The callback leaves the dialog open, so WhenDialogOpens rejects it and the call reports
        // false.
        QVERIFY(!sonotime::RunOptionsDialog(nullptr, program.settings));
    }

    void tabOrderRunsFromOkToTheDerivedFields() {
        ShownDialog shown;
        QStringList order;
        QWidget* widget = Button(shown.dialog, "okButton");
        // The focus chain is a ring, so the walk starts at OK and ends when it comes round to it;
        // testing at the bottom lets the first step leave the start. The size limit ends the loop
        // if the chain collects entries without coming back to OK.
        do {
            // The chain also holds the dialog itself, labels and the inner parts of composite
            // controls. Taking direct children that accept Tab leaves the real stops. Disabled
            // controls still count, which is why the gate B fields are expected although one gate
            // is set.
            if (widget->parentWidget() == &shown.dialog && (widget->focusPolicy() & Qt::TabFocus)) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != Button(shown.dialog, "okButton") && order.size() < 20);
        QCOMPARE(order,
                 (QStringList{"okButton", "cancelButton", "rateList", "decimationEdit",
                              "averagesEdit", "thresholdEdit", "hysteresisEdit", "flagLengthEdit",
                              "channelList", "twoGatesBox", "gateDistanceEdit", "thresholdBEdit",
                              "hysteresisBEdit", "dataRateEdit", "frequencyEdit"}));
    }

    // The user's edits as they arrive: the list entry, then decimation, then averages.
    void derivedFields_data() {
        // All columns are texts, because the inputs are typed as they stand, including ones that
        // are no valid number, and the results are compared as displayed.
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("decimation");
        QTest::addColumn<QString>("averages");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("dataRate");
        QTest::newRow("start-up values") << "44100"
                                         << "44"
                                         << "1"
                                         << "1002.0"
                                         << "1002.0";
        QTest::newRow("11025, 44, 1") << "11025"
                                      << "44"
                                      << "1"
                                      << "250.0"
                                      << "250.0";
        QTest::newRow("22050, 10, 3") << "22050"
                                      << "10"
                                      << "3"
                                      << "2205.0"
                                      << "735.0";
        QTest::newRow("44100, 441, 100") << "44100"
                                         << "441"
                                         << "100"
                                         << "100.0"
                                         << "1.0";
        // 44100 / 43 is 1025.58 and 44100 / 301 is 146.5; rounding would give 1026 and 147, so
        // this row tells truncation from rounding.
        QTest::newRow("quotients truncate") << "44100"
                                            << "43"
                                            << "7"
                                            << "1025.0"
                                            << "146.0";
        // A zero divisor leaves the field blank. Decimation is a factor in both divisors, so both
        // go blank here, while averages 0 in the next row blanks the data rate alone.
        QTest::newRow("decimation 0") << "44100"
                                      << "0"
                                      << "1"
                                      << ""
                                      << "";
        QTest::newRow("averages 0") << "44100"
                                    << "44"
                                    << "0"
                                    << "1002.0"
                                    << "";
        // 256 * 16777216 is 2^32, which wraps to 0 in 32 bits and counts as a zero divisor. The
        // row also fixes the order of the arithmetic: dividing 172 by averages in a second step
        // would give 0.0 instead of a blank.
        QTest::newRow("product 0 in 32 bits") << "44100"
                                              << "256"
                                              << "16777216"
                                              << "172.0"
                                              << "";
        // Out of range for validation, yet the derived fields still follow it: 11025 / -5 = -2205.
        // The sign is kept.
        QTest::newRow("negative decimation") << "11025"
                                             << "-5"
                                             << "1"
                                             << "-2205.0"
                                             << "-2205.0";
        // A huge divisor gives a quotient below 1, shown as 0.0; a blank is kept for a divisor of
        // zero.
        QTest::newRow("decimation beyond 32 bits") << "44100"
                                                   << "99999999999"
                                                   << "1"
                                                   << "0.0"
                                                   << "0.0";
        // An empty decimation ends the exchange before averages is read: both keep 44 and 1.
        QTest::newRow("decimation empty") << "22050"
                                          << ""
                                          << "5"
                                          << "501.0"
                                          << "501.0";
    }
    void derivedFields() {
        QFETCH(QString, rate);
        QFETCH(QString, decimation);
        QFETCH(QString, averages);
        ShownDialog shown;
        QComboBox* list = RateList(shown.dialog);
        // With 44100 the entry is already current, so this changes nothing and the fields keep
        // what the opening wrote. Messages raised by out-of-range rows are recorded but not
        // examined in this test.
        list->setCurrentIndex(list->findText(rate));
        shown.edit("decimationEdit")->setText(decimation);
        shown.edit("averagesEdit")->setText(averages);
        QTEST(shown.edit("frequencyEdit")->text(), "frequency");
        QTEST(shown.edit("dataRateEdit")->text(), "dataRate");
    }

    void validationMessages_data() {
        // Rows sit just outside each bound, or hold text that does not parse. The two cases have
        // different messages: one names the range, the other asks for a number or an integer.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString integer = QStringLiteral("Please enter an integer.");
        const QString number = QStringLiteral("Please enter a number.");
        const QString averagesRange = QStringLiteral("Please enter an integer between 1 and 100.");
        const QString hysteresisRange =
            QStringLiteral("Please enter a number between 0 and 10000.");
        QTest::newRow("decimation 3")
            << QByteArray("decimationEdit") << "3" << DecimationRangeMessage;
        QTest::newRow("decimation 442")
            << QByteArray("decimationEdit") << "442" << DecimationRangeMessage;
        QTest::newRow("decimation empty") << QByteArray("decimationEdit") << "" << integer;
        QTest::newRow("decimation 4.5") << QByteArray("decimationEdit") << "4.5" << integer;
        QTest::newRow("decimation 10x") << QByteArray("decimationEdit") << "10x" << integer;
        QTest::newRow("averages 0") << QByteArray("averagesEdit") << "0" << averagesRange;
        QTest::newRow("averages 101") << QByteArray("averagesEdit") << "101" << averagesRange;
        // Worth 100 and so within range, but an integer field takes no exponent. The number fields
        // do, as the accepted 1e-3 in valuesAccepted shows.
        QTest::newRow("averages 1e2") << QByteArray("averagesEdit") << "1e2" << integer;
        QTest::newRow("threshold -1.5")
            << QByteArray("thresholdEdit") << "-1.5" << ThresholdRangeMessage;
        QTest::newRow("threshold 20000.001")
            << QByteArray("thresholdEdit") << "20000.001" << ThresholdRangeMessage;
        // Too large for a double, yet expected to count as out of range and not as unreadable
        // text.
        QTest::newRow("threshold 1e999")
            << QByteArray("thresholdEdit") << "1e999" << ThresholdRangeMessage;
        // Refused here because the default locale has no decimal comma;
        // theLocalesDecimalSeparatorIsTakenToo covers a locale that has one.
        QTest::newRow("threshold with a comma") << QByteArray("thresholdEdit") << "0,5" << number;
        // A NaN is neither below the lower bound nor above the upper one, so comparing with the
        // bounds alone would let it through. It has to be refused as no number.
        QTest::newRow("threshold nan") << QByteArray("thresholdEdit") << "nan" << number;
        QTest::newRow("hysteresis -0.001")
            << QByteArray("hysteresisEdit") << "-0.001" << hysteresisRange;
        QTest::newRow("hysteresis 10000.5")
            << QByteArray("hysteresisEdit") << "10000.5" << hysteresisRange;
        QTest::newRow("hysteresis empty") << QByteArray("hysteresisEdit") << "" << number;
        // A flag shorter than a tenth of a millimetre is no flag.
        const QString flagRange = QStringLiteral("Please enter a number between 0.0001 and 10.");
        QTest::newRow("flag length 0") << QByteArray("flagLengthEdit") << "0" << flagRange;
        QTest::newRow("flag length 1e-300")
            << QByteArray("flagLengthEdit") << "1e-300" << flagRange;
        QTest::newRow("flag length 10.001")
            << QByteArray("flagLengthEdit") << "10.001" << flagRange;
        QTest::newRow("flag length -0.02") << QByteArray("flagLengthEdit") << "-0.02" << flagRange;
        QTest::newRow("flag length empty") << QByteArray("flagLengthEdit") << "" << number;
    }
    void validationMessages() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ShownDialog shown;
        QLineEdit* edit = shown.edit(field.constData());
        // setText signals a change only when the text differs, so the decimation and averages rows
        // must not use the start-up texts 44 and 1, or the immediate message would be missing.
        edit->setText(text);
        // Decimation and averages validate on every change; threshold and hysteresis wait for OK.
        const bool checkedAtOnce = field == "decimationEdit" || field == "averagesEdit";
        QCOMPARE(messages, checkedAtOnce ? QStringList{message} : QStringList{});

        // Drops the message from the edit, so that the next comparison proves OK raises exactly
        // one of its own.
        messages.clear();
        shown.ClickOk();
        QCOMPARE(messages, QStringList{message});
        // A failed OK keeps the dialog open, with the focus in the faulty field and its whole text
        // selected, so that typing replaces it.
        QVERIFY(shown.dialog.isVisible());
        QCOMPARE(shown.dialog.focusWidget(), edit);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), text);
    }

    // In a locale with the decimal comma both "0,2" and "0.2" are taken.
    void theLocalesDecimalSeparatorIsTakenToo() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The full stop groups thousands in German, so 0.2 must not come out as 2; the comparison
        // with the parsed value would catch that. Each text gets a new dialog because OK closes
        // the one before.
        for (const QString& text : {QStringLiteral("0,2"), QStringLiteral("0.2")}) {
            ShownDialog shown;
            shown.edit("thresholdEdit")->setText(text);
            messages.clear();
            shown.ClickOk();
            QCOMPARE(messages, QStringList{});
            QCOMPARE(shown.dialog.settings.threshold, 0.2);
        }
        QLocale::setDefault(before);
    }

    void firstFailureEndsTheExchange() {
        ShownDialog shown;
        // Threshold and hysteresis are both out of range here, but neither is reported until OK,
        // and then the first one ends the exchange.
        shown.edit("thresholdEdit")->setText(QStringLiteral("-2"));
        shown.edit("hysteresisEdit")->setText(QStringLiteral("-1"));
        shown.edit("decimationEdit")->setText(QStringLiteral("20"));
        messages.clear();
        shown.ClickOk();
        QCOMPARE(messages, QStringList{ThresholdRangeMessage});
        // After a failed OK the dialog's own settings are a half-updated working copy that may
        // hold out-of-range numbers. They can be relied on once the dialog has been accepted.
        QCOMPARE(shown.dialog.settings.decimation, 20);    // read before the failure
        QCOMPARE(shown.dialog.settings.threshold, -2.0);   // parsed, kept although out of range
        QCOMPARE(shown.dialog.settings.hysteresis, 0.01);  // never reached
        QCOMPARE(shown.dialog.focusWidget(), shown.edit("thresholdEdit"));
        QCOMPARE(shown.edit("frequencyEdit")->text(), QStringLiteral("2205.0"));
    }

    void typingThreeIntoDecimation() {
        ShownDialog shown;
        QLineEdit* decimation = shown.edit("decimationEdit");
        QTest::mouseClick(decimation, Qt::LeftButton);
        // Selecting the whole text first makes the 3 replace 44 in one change, hence a single
        // message.
        QTest::keyClick(decimation, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(decimation, Qt::Key_3);
        QCOMPARE(messages, QStringList{DecimationRangeMessage});
        QVERIFY(decimation->hasFocus());
        QCOMPARE(decimation->text(), QStringLiteral("3"));
        QCOMPARE(decimation->selectedText(), QStringLiteral("3"));
        // The derived fields follow the failed value.
        QCOMPARE(shown.edit("frequencyEdit")->text(), QStringLiteral("14700.0"));

        // The next digit replaces the selection, as in any edit with selected text.
        QTest::keyClick(decimation, Qt::Key_End);
        QTest::keyClick(decimation, Qt::Key_0);
        QCOMPARE(decimation->text(), QStringLiteral("30"));
        // 30 is in range, so the count stays at the one message from the 3, and the frequency
        // becomes 44100 / 30 = 1470.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(shown.edit("frequencyEdit")->text(), QStringLiteral("1470.0"));
    }

    void valuesAccepted_data() {
        // decimation, averages, threshold, hysteresis, flag length
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("decimation");
        QTest::addColumn<int>("averages");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("hysteresis");
        QTest::addColumn<double>("flagLength");
        // Both bounds belong to the range: these values pass, while the rows just beyond them in
        // validationMessages fail.
        QTest::newRow("lower bounds")
            << QStringList{"4", "1", "-1", "0", "0.0001"} << 4 << 1 << -1.0 << 0.0 << 0.0001;
        QTest::newRow("upper bounds") << QStringList{"441", "100", "20000", "10000", "10"} << 441
                                      << 100 << 20000.0 << 10000.0 << 10.0;
        // Blanks around a number, a leading plus sign, a missing zero before the point and an
        // exponent are all taken.
        QTest::newRow("blanks, plus sign, exponent")
            << QStringList{" 44 ", "+2", "1e-3", "+.5", " 2.2e-2 "} << 44 << 2 << 0.001 << 0.5
            << 0.022;
    }
    void valuesAccepted() {
        QFETCH(QStringList, texts);
        ShownDialog shown;
        // The indexes follow the order given for the texts column, not the order in which the
        // fields are set here.
        shown.edit("thresholdEdit")->setText(texts[2]);
        shown.edit("hysteresisEdit")->setText(texts[3]);
        shown.edit("flagLengthEdit")->setText(texts[4]);
        shown.edit("decimationEdit")->setText(texts[0]);
        shown.edit("averagesEdit")->setText(texts[1]);
        shown.ClickOk();
        // Nothing was cleared since the dialog opened, so this covers the checks made while
        // editing as well as those made by OK.
        QCOMPARE(messages, QStringList{});
        QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!shown.dialog.isVisible());
        // QTEST reads the column in the type of its first argument, so the cast keeps that type at
        // the int the column was declared with.
        QTEST(int(shown.dialog.settings.decimation), "decimation");
        QTEST(int(shown.dialog.settings.averages), "averages");
        QTEST(shown.dialog.settings.threshold, "threshold");
        QTEST(shown.dialog.settings.hysteresis, "hysteresis");
        QTEST(shown.dialog.settings.flagLength, "flagLength");
    }

    void sampleRateSelectsEntry_data() {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("entry");
        QTest::newRow("11025") << 11025 << 0;
        QTest::newRow("22050") << 22050 << 1;
        QTest::newRow("44100") << 44100 << 2;
    }
    void sampleRateSelectsEntry() {
        QFETCH(int, sampleRate);
        QFETCH(int, entry);
        ProgramDefaults program;
        program.settings.sampleRate = sampleRate;
        // The callback presses OK without editing, so the rate goes from setting to list entry and
        // back to the setting. The caller must end up with the rate it passed in.
        WhenDialogOpens([entry, sampleRate](OptionsDialog& dialog) {
            QCOMPARE(RateList(dialog)->currentIndex(), entry);
            QCOMPARE(RateList(dialog)->currentText(), QString::number(sampleRate));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings));
        QCOMPARE(program.settings.sampleRate, sampleRate);
    }

    // Each number to the places it is measured to, and OK without a change keeps the values
    // whole: a run shown does not change (and is not analysed again) for being looked at.
    void numbersShownToTheirPlaces_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The mode travels through the table as an int and is cast back in the test. It matters
        // for the threshold: raw levels show four places, as 0.1094, and frequencies two, as
        // 1234.57.
        const int raw = int(sonotime::ProcessingMode::Raw);
        const int fm = int(sonotime::ProcessingMode::FmDemodulation);
        QTest::newRow("a sample's level") << "thresholdEdit" << raw << 0.1093994140625 << "0.1094";
        QTest::newRow("short stays short") << "hysteresisEdit" << raw << 0.01 << "0.01";
        QTest::newRow("whole") << "thresholdEdit" << raw << 2.0 << "2";
        QTest::newRow("a frequency") << "thresholdEdit" << fm << 1234.56789 << "1234.57";
        // The rounding hides the floating-point tail, and trailing zeros are dropped, so the field
        // shows 0.3 and not 0.3000.
        QTest::newRow("gate B's level") << "thresholdBEdit" << raw << 0.30000000000000004 << "0.3";
        QTest::newRow("flag length") << "flagLengthEdit" << raw << 0.022 << "0.022";
        QTest::newRow("gate distance") << "gateDistanceEdit" << raw << 0.123456789 << "0.12346";
    }
    void numbersShownToTheirPlaces() {
        QFETCH(QString, field);
        QFETCH(int, mode);
        QFETCH(double, value);
        RunSettings settings = RunSettings::Defaults();
        settings.processingMode = static_cast<sonotime::ProcessingMode>(mode);
        // Gate B's fields and the distance are disabled with one gate, and three of the rows look
        // at fields that belong to two gates or to both cases.
        settings.twoGates = true;
        // Maps each control's name to the setting behind it. One entry matches the row's field,
        // and the other settings keep their defaults.
        for (auto [name, setting] : {std::pair{"thresholdEdit", &settings.threshold},
                                     {"hysteresisEdit", &settings.hysteresis},
                                     {"thresholdBEdit", &settings.thresholdB},
                                     {"flagLengthEdit", &settings.flagLength},
                                     {"gateDistanceEdit", &settings.gateDistance}}) {
            if (field == QLatin1String(name)) {
                *setting = value;
            }
        }
        ShownDialog shown(settings);
        QTEST(shown.edit(field.toLatin1().constData())->text(), "shown");
        // The shown text is shorter than the value: reading 0.1094 back would replace
        // 0.1093994140625. Comparing the whole settings proves that an untouched field keeps its
        // full value.
        shown.ClickOk();
        QCOMPARE(messages, QStringList{});
        QVERIFY(shown.dialog.settings == settings);

        // Edited, the number is the one typed.
        ShownDialog edited(settings);
        QLineEdit* edit = edited.edit(field.toLatin1().constData());
        // Setting the same text again clears any selection and moves the cursor to the end, so the
        // 1 is appended: 0.1094 becomes 0.10941.
        edit->setText(edit->text());
        edit->insert(QStringLiteral("1"));
        const double typed = edit->text().toDouble();
        edited.ClickOk();
        QCOMPARE(messages, QStringList{});
        QVERIFY(edited.dialog.settings != settings);
        for (auto [name, setting] : {std::pair{"thresholdEdit", edited.dialog.settings.threshold},
                                     {"hysteresisEdit", edited.dialog.settings.hysteresis},
                                     {"thresholdBEdit", edited.dialog.settings.thresholdB},
                                     {"flagLengthEdit", edited.dialog.settings.flagLength},
                                     {"gateDistanceEdit", edited.dialog.settings.gateDistance}}) {
            if (field == QLatin1String(name)) {
                // Once edited, the field's text counts in full, with no rounding to the places
                // shown and no trace of the old hidden digits.
                QCOMPARE(setting, typed);
            }
        }
    }

    // A recording's rate that no sound card is asked for (48000) is shown as it is, and the
    // derived fields follow it; left chosen, the next run keeps the capture rate it had.
    void aRecordingsRateIsShownAsItIs() {
        ProgramDefaults program;
        // The rate passed as third argument gets an entry of its own beside the fixed ones, and
        // the derived field uses it: 48000 / 44 gives 1090.
        WhenDialogOpens([](OptionsDialog& dialog) {
            QCOMPARE(RateList(dialog)->currentText(), QStringLiteral("48000"));
            QCOMPARE(RateList(dialog)->count(), OptionsDialog::RateCount + 1);
            QCOMPARE(Edit(dialog, "frequencyEdit")->text(), QStringLiteral("1090.0"));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings, 48000));
        // Accepting with the extra entry still chosen leaves the caller's rate at 44100; 48000 is
        // for display and does not become the capture rate.
        QCOMPARE(program.settings, RunSettings::Defaults());

        WhenDialogOpens([](OptionsDialog& dialog) {
            // Entry 1 is still 22050 although the list has grown, so the extra entry does not
            // shift it. Choosing a fixed entry does write the rate back.
            RateList(dialog)->setCurrentIndex(1);
            QCOMPARE(Edit(dialog, "frequencyEdit")->text(), QStringLiteral("501.0"));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings, 48000));
        QCOMPARE(program.settings.sampleRate, 22050);
        QCOMPARE(messages, QStringList{});
    }

    void closingWithoutOkWritesNothing_data() {
        QTest::addColumn<int>("way");
        // The numbers select the branch in the test below; any value other than 0 and 1 takes the
        // close() path.
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void closingWithoutOkWritesNothing() {
        QFETCH(int, way);
        ProgramDefaults program;
        WhenDialogOpens([way](OptionsDialog& dialog) {
            EditAllFields(dialog);
            // Shows that the edits did reach the dialog, so the unchanged settings at the end mean
            // they were discarded and not that they never arrived.
            QCOMPARE(Edit(dialog, "frequencyEdit")->text(), QStringLiteral("1102.0"));
            QCOMPARE(Edit(dialog, "dataRateEdit")->text(), QStringLiteral("367.0"));
            if (way == 0) {
                QTest::mouseClick(Button(dialog, "cancelButton"), Qt::LeftButton);
            } else if (way == 1) {
                // Sent to an edit field on purpose: the key has to pass from there up to the
                // dialog to close it.
                QTest::keyClick(Edit(dialog, "thresholdEdit"), Qt::Key_Escape);
            } else {
                dialog.close();
            }
            // Checked inside the callback, because WhenDialogOpens rejects a dialog left open and
            // would hide that the chosen way did not close it.
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(!sonotime::RunOptionsDialog(nullptr, program.settings));
        QCOMPARE(messages, QStringList{});
        QCOMPARE(program.settings.sampleRate, 44100);
        QCOMPARE(program.settings.decimation, 44);
        QCOMPARE(program.settings.averages, 1);
        QCOMPARE(program.settings.threshold, 0.1);
        QCOMPARE(program.settings.hysteresis, 0.01);
    }

    void okWritesEverySetting() {
        ProgramDefaults program;
        WhenDialogOpens([](OptionsDialog& dialog) {
            EditAllFields(dialog);
            QTest::keyClick(Edit(dialog, "hysteresisEdit"), Qt::Key_Return);  // the default button
        });
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings));
        QCOMPARE(messages, QStringList{});
        QCOMPARE(program.settings.sampleRate, 11025);
        QCOMPARE(program.settings.decimation, 10);
        QCOMPARE(program.settings.averages, 3);
        QCOMPARE(program.settings.threshold, 0.5);
        QCOMPARE(program.settings.hysteresis, 0.2);
        QCOMPARE(program.settings.flagLength, 0.05);
    }

    // While values arrive on the capture thread, the settings OK handed back wait for the
    // engine's lock, and the detector judges the next value by the new level.
    void okDuringARunChangesTheDetectorAtOnce() {
        ProgramDefaults program;
        AcquisitionSettings acquisition;
        MeasurementEngine engine(1000);
        engine.SetSamplePeriod(0.001);
        // Gives the engine the default threshold of 0.1, the old level that the capture thread
        // must still see later.
        program.settings.ApplyTo(acquisition, engine);
        WhenDialogOpens([](OptionsDialog& dialog) {
            Edit(dialog, "thresholdEdit")->setText(QStringLiteral("0.5"));
            Edit(dialog, "hysteresisEdit")->setText(QStringLiteral("0.05"));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        // OK changes the caller's settings alone. The engine keeps its old level until ApplyTo is
        // called below.
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings));

        // Tells the main thread that the lock is taken. Without this wait ApplyTo could run first,
        // and the capture thread would rightly read the new 0.5.
        std::atomic<bool> captureHoldsLock{false};
        double thresholdSeenByCapture = 0.0;
        std::thread capture([&] {
            const auto lock = engine.Lock();
            captureHoldsLock = true;
            // Gives the main thread time to reach ApplyTo while the lock is held. If ApplyTo did
            // not wait for the lock, the read after the sleep would find 0.5 instead of 0.1.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            thresholdSeenByCapture = engine.threshold;
        });
        while (!captureHoldsLock) {
            std::this_thread::yield();
        }
        program.settings.ApplyTo(acquisition, engine);
        // Joining makes it valid to read the plain double that the other thread wrote.
        capture.join();
        QCOMPARE(thresholdSeenByCapture, 0.1);

        const auto lock = engine.Lock();
        // After the two settling values, 0.0 counts as time 0, and with the 1 ms period 0.3 falls
        // at 1 ms and 0.6 at 2 ms.
        for (double value : {99.0, -99.0, 0.0, 0.3}) {  // the first two settle the engine
            engine.AddValue(value);
        }
        QCOMPARE(engine.risingCount, 0);  // 0.3 was high for the old level, not for the new
        // The first value above the new level of 0.5, so the first rise. It is timed at 0.5 / 0.6
        // * 2 ms = 1.667 ms; as 0.0, 0.3 and 0.6 lie on a straight line, starting from 0.3 at 1 ms
        // gives the same time.
        engine.AddValue(0.6);
        QCOMPARE(engine.risingCount, 1);
        // Interpolated at 0.5 between 0.0 (t = 0) and 0.6 (t = 2 ms).
        QVERIFY(qAbs(engine.risingTimes[0] - 0.5 / 0.6 * 0.002) < 1e-12);
    }

    // One gate's channel, or two gates with their distance and gate B's own band; the fields
    // of the choice not taken are disabled, and a distance off the bench is refused.
    void okWritesTheGates() {
        ProgramDefaults program;
        WhenDialogOpens([](OptionsDialog& dialog) {
            auto* channel = Child<QComboBox>(dialog, "channelList");
            auto* twoGates = Child<QCheckBox>(dialog, "twoGatesBox");
            QVERIFY(channel->isEnabled());
            QVERIFY(!Edit(dialog, "gateDistanceEdit")->isEnabled());
            QCOMPARE(Edit(dialog, "gateDistanceEdit")->text(), QStringLiteral("0.5"));
            // Chosen while the list is still enabled. Turning on two gates disables it, but the
            // choice is kept and written back, as the check for Right at the end shows.
            channel->setCurrentIndex(1);
            twoGates->setChecked(true);
            QVERIFY(!channel->isEnabled());
            QVERIFY(Edit(dialog, "thresholdBEdit")->isEnabled());
            // Below the lower bound of 0.001, so the first OK has to fail on this field while the
            // other new values are acceptable.
            Edit(dialog, "gateDistanceEdit")->setText(QStringLiteral("0"));
            Edit(dialog, "thresholdBEdit")->setText(QStringLiteral("0.35"));
            Edit(dialog, "hysteresisBEdit")->setText(QStringLiteral("0.02"));
            Edit(dialog, "flagLengthEdit")->setText(QStringLiteral("0.05"));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
            // The whole list is compared, so none of the edits above raised a message before OK.
            QCOMPARE(messages,
                     QStringList{QStringLiteral("Please enter a number between 0.001 and 10.")});
            QVERIFY(dialog.isVisible());
            // Correcting the one field is enough: the other texts survived the failed OK, and the
            // second click accepts them.
            Edit(dialog, "gateDistanceEdit")->setText(QStringLiteral("0.75"));
            QTest::mouseClick(Button(dialog, "okButton"), Qt::LeftButton);
        });
        QVERIFY(sonotime::RunOptionsDialog(nullptr, program.settings));
        QCOMPARE(program.settings.channel, sonotime::InputChannel::Right);
        QVERIFY(program.settings.twoGates);
        QCOMPARE(program.settings.gateDistance, 0.75);
        // Gate A keeps its own level when gate B's is edited.
        QCOMPARE(program.settings.threshold, 0.1);
        QCOMPARE(program.settings.thresholdB, 0.35);
        QCOMPARE(program.settings.hysteresisB, 0.02);
        QCOMPARE(program.settings.flagLength, 0.05);
    }

    void numbersUseTheFullStopInAnyLocale() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Runs on every way out of the test, including the early return of a failed QCOMPARE, so
        // later tests do not inherit the German locale.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        ShownDialog shown;
        shown.dialog.close();
        shown.dialog.settings.threshold = 0.25;
        // German formatting would write 1.234,5, so this value shows both a wrong decimal sign and
        // an unwanted group separator.
        shown.dialog.settings.hysteresis = 1234.5;
        // False writes the settings into the controls; true, further down, reads the controls back
        // and reports whether all checks passed. Both work on a closed dialog, whose controls
        // still exist.
        shown.dialog.DoDataExchange(false);
        QCOMPARE(shown.edit("thresholdEdit")->text(), QStringLiteral("0.25"));
        QCOMPARE(shown.edit("hysteresisEdit")->text(), QStringLiteral("1234.5"));
        QCOMPARE(shown.edit("frequencyEdit")->text(), QStringLiteral("1002.0"));
        shown.edit("thresholdEdit")->setText(QStringLiteral("0.75"));
        QVERIFY(shown.dialog.DoDataExchange(true));
        QCOMPARE(shown.dialog.settings.threshold, 0.75);
    }

    void failedCheckShowsAModalBoxWithOneOkButton() {
        OptionsDialog::showMessage = realMessageBox;
        // Puts the recorder back however the test ends; with the real box left in place, the next
        // failed check would block the run.
        const auto restore = qScopeGuard([] {
            OptionsDialog::showMessage = [](QWidget*, const QString& text) { messages << text; };
        });
        // Has to come before the timer is set: waiting for the window handles events, so the timer
        // would fire there, find no modal box and abort.
        ShownDialog shown;
        QString shownText;
        int buttonCount = 0;
        bool modal = false;
        // The box opens inside the setText call below and runs its own event loop, where this
        // callback fires. The locals captured by reference are therefore still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                qFatal("no modal message box is open");
            }
            shownText = box->text();
            buttonCount = int(box->buttons().size());
            modal = box->isModal();
            // Closing the box is what lets setText return; without the click the test would hang
            // there.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QLineEdit* decimation = shown.edit("decimationEdit");
        decimation->setText(QStringLiteral("3"));
        QCOMPARE(shownText, DecimationRangeMessage);
        QCOMPARE(buttonCount, 1);
        QVERIFY(modal);
        // The dialog selects the faulty text and gives it the focus, and both must still hold once
        // the box has closed.
        QCOMPARE(shown.dialog.focusWidget(), decimation);
        QCOMPARE(decimation->selectedText(), QStringLiteral("3"));
    }
};

// Supplies a main that creates the QApplication and runs the slots. The generated .moc file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
