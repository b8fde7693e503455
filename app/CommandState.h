#pragma once

#include "ProcessingMode.h"
#include "ViewState.h"

namespace sonotime {

// Everything the commands' enable and check rules look at, taken at one moment.
struct CommandState {
    bool running = false;
    ProcessingMode processingMode = ProcessingMode::Raw;
    bool amplitudeInverted = false;
    ViewState view;
    bool hasData = false;  // the engine holds at least one value
    bool toolbarVisible = true;
    bool statusBarVisible = true;
};

}  // namespace sonotime
