#pragma once

namespace sonotime {

class SonotimeSession;
struct ViewState;

// What the commands act on: the measurement session, and the window's own commands (the
// document's files, printing, what the view shows, the bars and the dialogs). The main window
// is the one target; the command table needs to know no more of it than this.
class CommandTarget {
  public:
    virtual SonotimeSession& Session() = 0;
    // What the view shows, changed by `change`.
    virtual void ChangeView(void (*change)(ViewState& state)) = 0;
    virtual void OnCopy() = 0;
    virtual void OnUndo() = 0;
    virtual void OnRedo() = 0;
    virtual void OnOptions() = 0;
    virtual void OnFileNew() = 0;
    virtual void OnFileOpen() = 0;
    virtual void OnFileSave() = 0;
    virtual void OnFileSaveAs() = 0;
    virtual void OnSaveRecording() = 0;
    virtual void OnFileExport() = 0;
    virtual void OnDeleteRun() = 0;
    virtual void OnFilePrint() = 0;
    virtual void OnFilePrintPreview() = 0;
    virtual void OnFilePrintSetup() = 0;
    virtual void OnAppExit() = 0;
    virtual void OnAppAbout() = 0;
    virtual void OnHelpGuide() = 0;
    virtual void OnViewToolbar() = 0;
    virtual void OnViewStatusBar() = 0;
    virtual void OnViewRunsTable() = 0;
    virtual void OnShareLiveView() = 0;
    virtual void OnPresentation() = 0;
    virtual void OnCalibrateClock() = 0;
    // The passage chosen in the table out of the results, or back in when it is out.
    virtual void OnLeaveOut() = 0;

  protected:
    ~CommandTarget() = default;
};

}  // namespace sonotime
