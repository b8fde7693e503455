#pragma once

#include <QDialog>

namespace sonotime {

// "About Sonotime": the program's icon, its name and version, and OK.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace sonotime
