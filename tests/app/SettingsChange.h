#pragma once

#include "MainWindow.h"
#include "RunSettings.h"
#include "SonotimeSession.h"

namespace sonotime::testing {

// Changes the window's settings as the options dialog's OK does: a copy, edited, handed back
// whole.
template <class Edit>
void ChangeSettings(MainWindow& window, Edit edit) {
    RunSettings changed = window.Session().Settings();
    edit(changed);
    window.Session().SetSettings(changed);
}

}  // namespace sonotime::testing
