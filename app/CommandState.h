#pragma once

#include "ProcessingMode.h"
#include "ViewState.h"

namespace sonotime {

// Everything the commands' enable and check rules look at, taken at one moment.
struct CommandState {
    bool running = false;
    ProcessingMode processingMode = ProcessingMode::Raw;
    bool amplitudeInverted = false;
    bool pendulum = false;  // the detectors' pendulum mode
    ViewState view;
    bool hasData = false;           // the engine holds at least one value
    bool runsTableFocused = false;  // the runs table has the focus: Copy takes its rows
    int shownRun = 0;               // the number of the run the displays show, or 0
    int chosenPassage = 0;          // the passage chosen in the table, from 1, or 0
    bool chosenLeftOut = false;     // the results leave the chosen passage out
    bool shownRunHasSound = false;
    int finishedRuns = 0;  // runs the document holds that are not being measured
    bool canUndo = false;
    bool canRedo = false;
    bool toolbarVisible = true;
    bool statusBarVisible = true;
    bool runsTableVisible = false;
};

}  // namespace sonotime
