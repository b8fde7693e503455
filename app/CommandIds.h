#pragma once

namespace sonotime::command {

// The numbers of the user's commands. They are the program's own ids of its menus, toolbar and
// accelerators and stay as they are.
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintPreview = 57609;
inline constexpr int RecentFile = 57616;  // placeholder for the recent-file entries
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;    // bound to keys, no effect
inline constexpr int EditPaste = 57637;  // bound to keys, no effect
inline constexpr int EditUndo = 57643;
inline constexpr int EditRedo = 57644;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int HelpGuide = 57670;  // "Sonotime Help", F1
inline constexpr int NextPane = 57680;   // bound to keys, no effect
inline constexpr int PrevPane = 57681;   // bound to keys, no effect
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;

inline constexpr int Start = 32771;
inline constexpr int Stop = 32772;
inline constexpr int Options = 32773;
inline constexpr int SaveAsText = 32780;  // toolbar button 2: nothing handles it
inline constexpr int ViewChart = 32784;
inline constexpr int ViewMeter = 32785;
inline constexpr int ViewLevelCrossing = 32786;
inline constexpr int TimeInstants = 32787;
inline constexpr int TimeDifferences = 32788;
inline constexpr int ObjectSpeed = 32789;
inline constexpr int RawData = 32791;
inline constexpr int MeasureAverages = 32792;
inline constexpr int FourierAmplitude = 32793;
inline constexpr int ClearData = 32794;
inline constexpr int AutoThreshold = 32795;
inline constexpr int TriggeredStart = 32805;
inline constexpr int InvertAmplitude = 32807;
inline constexpr int FmDemodulation = 32809;
inline constexpr int PendulumMode = 32811;
inline constexpr int DeleteRun = 32830;         // deletes the shown run
inline constexpr int SaveRecording = 32831;     // "Save recording as...": the shown run's sound
inline constexpr int FileExport = 32832;        // "Export...": runs to a spreadsheet file
inline constexpr int FollowNewest = 32833;      // the crossing table follows the newest passages
inline constexpr int ShareLiveView = 32840;     // "Share live view...": the page for browsers
inline constexpr int ViewPresentation = 32841;  // one readout filling the screen, F11
inline constexpr int CalibrateClock = 32842;    // the sound card's true rate, kept per device
inline constexpr int LeaveOut = 32843;          // the chosen passage out of the results, or back in
inline constexpr int ChartWholeRun = 32844;     // the chart spans the shown run's whole sound
inline constexpr int ChartFollowLive = 32845;   // the chart shows the live or last window
inline constexpr int ViewRunsTable = 32850;     // "Results over runs": the runs table, graph, fit

}  // namespace sonotime::command
