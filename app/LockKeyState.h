#pragma once

#include <optional>

namespace sonotime {

// Whether Caps Lock, Num Lock and Scroll Lock are on.
struct LockKeyState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    // Asks the window system; empty where it cannot tell (no X11 display, e.g. on Wayland or
    // off screen).
    static std::optional<LockKeyState> Query();
};

}  // namespace sonotime
