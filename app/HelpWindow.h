#pragma once

#include <QDialog>

class QTextBrowser;

namespace sonotime {

// "Sonotime Help": the user guide (docs/guide.md, bundled as a resource with its pictures) in a
// window of its own that stays open beside the main window while the user measures.
class HelpWindow : public QDialog {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    QTextBrowser& Browser() { return *browser; }

    // Where the guide and its pictures are in the resources.
    static constexpr const char* GuideFolder = ":/guide";
    static constexpr const char* GuidePath = ":/guide/guide.md";

  private:
    // Every heading is the target of the links that name it ("#two-gates").
    void AnchorHeadings();
    // Pictures wider than the text are shown at the text's width.
    void FitPictures();

    QTextBrowser* browser = nullptr;
};

}  // namespace sonotime
