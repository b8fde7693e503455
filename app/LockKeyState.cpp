#include "LockKeyState.h"

#include <QGuiApplication>

#if __has_include(<X11/XKBlib.h>) && defined(SONOTIME_HAVE_X11)
#include <X11/XKBlib.h>
#define SONOTIME_LOCK_KEYS_FROM_X11 1
#endif

namespace sonotime {

#ifdef SONOTIME_LOCK_KEYS_FROM_X11
namespace {

// The keyboard indicator `atom` names ("Caps Lock", ...), as X11's keyboard extension reports it;
// false when the server has no such indicator.
bool IndicatorOn(Display* display, Atom atom) {
    if (atom == 0) {
        return false;
    }
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) {
        return false;
    }
    return on != False;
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
    // The names are looked up once: each lookup is a round trip to the server.
    static Display* const namesDisplay = display;
    static const Atom caps = XInternAtom(display, "Caps Lock", True);
    static const Atom num = XInternAtom(display, "Num Lock", True);
    static const Atom scroll = XInternAtom(display, "Scroll Lock", True);
    if (display != namesDisplay) {
        return std::nullopt;
    }
    LockKeyState state;
    state.capsLock = IndicatorOn(display, caps);
    state.numLock = IndicatorOn(display, num);
    state.scrollLock = IndicatorOn(display, scroll);
    return state;
#else
    return std::nullopt;
#endif
}

}  // namespace sonotime
