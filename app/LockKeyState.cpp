#include "LockKeyState.h"

#include <QGuiApplication>

#if __has_include(<X11/XKBlib.h>) && defined(SONOTIME_HAVE_X11)
#include <X11/XKBlib.h>
#define SONOTIME_LOCK_KEYS_FROM_X11 1
#endif

namespace sonotime {

#ifdef SONOTIME_LOCK_KEYS_FROM_X11
namespace {

// The bit of the keyboard indicator `atom` names ("Caps Lock", ...) in the server's indicator
// state, or 0 when the server has no such indicator.
unsigned IndicatorBit(Display* display, Atom atom) {
    int index = -1;
    if (atom == 0 || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr) ||
        index < 0 || index >= 32) {
        return 0;
    }
    return 1u << index;
}

}  // namespace
#endif

std::optional<LockKeyState> LockKeyState::Query() {
#ifdef SONOTIME_LOCK_KEYS_FROM_X11
    if (qGuiApp == nullptr) {
        return std::nullopt;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return std::nullopt;
    }
    // The indicators' places are looked up once, and then all of them come in one round trip
    // to the server.
    static Display* const namesDisplay = display;
    static const unsigned caps = IndicatorBit(display, XInternAtom(display, "Caps Lock", True));
    static const unsigned num = IndicatorBit(display, XInternAtom(display, "Num Lock", True));
    static const unsigned scroll = IndicatorBit(display, XInternAtom(display, "Scroll Lock", True));
    unsigned on = 0;
    if (display != namesDisplay || XkbGetIndicatorState(display, XkbUseCoreKbd, &on) != Success) {
        return std::nullopt;
    }
    LockKeyState state;
    state.capsLock = (on & caps) != 0;
    state.numLock = (on & num) != 0;
    state.scrollLock = (on & scroll) != 0;
    return state;
#else
    return std::nullopt;
#endif
}

}  // namespace sonotime
