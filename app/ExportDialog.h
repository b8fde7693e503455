#pragma once

#include <QDialog>

#include "RunExport.h"

class QButtonGroup;
class QComboBox;

namespace sonotime {

// What File > Export... writes: the shown run or all runs, in which format.
struct ExportChoice {
    bool allRuns = false;
    ExportFormat format = ExportFormat::Xlsx;
};

// File > Export...: the runs to write and the file's format; the file's name is chosen next.
class ExportDialog : public QDialog {
    Q_OBJECT

  public:
    // Without a shown run only all runs can be chosen.
    ExportDialog(bool hasShownRun, const ExportChoice& initial, QWidget* parent = nullptr);

    ExportChoice Choice() const;
    // The file dialog's filter of each format: "Excel workbook (*.xlsx)".
    static QString FilterOf(ExportFormat format);

  private:
    QButtonGroup* runs = nullptr;
    QComboBox* formats = nullptr;
};

}  // namespace sonotime
