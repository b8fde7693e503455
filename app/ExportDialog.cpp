/*
 * Asks which runs to export and in which format, and hands the answer back as an ExportChoice. The
 * constructor lays out two radio buttons and a format list and sets them from the choice passed
 * in. Both controls carry their meaning as numbers, the button's id and the item's data, and
 * Choice() reads those back, so the texts can change freely. The dialog itself writes no file.
 */
#include "ExportDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sonotime {
namespace {

// The formats offered, in list order. An initial format absent from here would leave the first
// entry selected, as a combo box selects the first item it gets.
constexpr ExportFormat Formats[] = {ExportFormat::Xlsx, ExportFormat::Csv,
                                    ExportFormat::CsvSemicolon, ExportFormat::Tsv};

}  // namespace

// Also gives the texts of the format list, so the list and the file dialog name a format alike.
QString ExportDialog::FilterOf(ExportFormat format) {
    switch (format) {
        case ExportFormat::Xlsx:
            return QStringLiteral("Excel workbook (*.xlsx)");
        case ExportFormat::Csv:
            return QStringLiteral("CSV, comma-separated, decimal point (*.csv)");
        case ExportFormat::CsvSemicolon:
            return QStringLiteral("CSV, semicolon-separated, decimal comma (*.csv)");
        case ExportFormat::Tsv:
            return QStringLiteral("Tab-separated text (*.tsv)");
    }
    return {};
}

ExportDialog::ExportDialog(bool hasShownRun, const ExportChoice& initial, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Export"));
    auto* shown = new QRadioButton(QStringLiteral("The &shown run"), this);
    auto* all = new QRadioButton(QStringLiteral("&All runs"), this);
    // Disabled without a shown run; the check below then falls on "All runs" even if `initial`
    // asks for the shown one.
    shown->setEnabled(hasShownRun);
    runs = new QButtonGroup(this);
    runs->addButton(shown, 0);
    runs->addButton(all, 1);
    (initial.allRuns || !hasShownRun ? all : shown)->setChecked(true);

    formats = new QComboBox(this);
    for (const ExportFormat format : Formats) {
        // The enum's number travels as the item's data, so the order of Formats need not follow
        // the enum.
        formats->addItem(FilterOf(format), static_cast<int>(format));
        if (format == initial.format) {
            // The item just added is the last one, hence count() - 1.
            formats->setCurrentIndex(formats->count() - 1);
        }
    }
    formats->setToolTip(
        QStringLiteral("A workbook has a sheet of the runs and a sheet for each run, its table "
                       "and below it its results; a CSV or tab-separated file has the runs' "
                       "tables one after another, each followed by its results. All runs "
                       "that vary a quantity add their results over runs: a sheet, or a last "
                       "section of the file"));

    auto* runChoice = new QVBoxLayout;
    runChoice->addWidget(shown);
    runChoice->addWidget(all);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Runs:"), runChoice);
    form->addRow(QStringLiteral("&Format:"), formats);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export..."));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

ExportChoice ExportDialog::Choice() const {
    ExportChoice choice;
    // Id 1 is the "All runs" button, as given to addButton() in the constructor.
    choice.allRuns = runs->checkedId() == 1;
    choice.format = static_cast<ExportFormat>(formats->currentData().toInt());
    return choice;
}

}  // namespace sonotime
