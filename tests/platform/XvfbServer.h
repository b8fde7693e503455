#pragma once

#include <sys/types.h>

#include <string>

namespace sonotime::testing {

// A private X server (Xvfb) on a display number it chooses itself among the free ones, for a
// window that must run under the X11 platform (its key bindings, its focus). Start() waits until
// it takes connections; Stop() ends it by its pid. The server ends with the test even if the test
// dies first.
class XvfbServer {
  public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // On failure false, with the reason in Error().
    bool Start();
    void Stop();

    // The value for DISPLAY, such as ":3".
    const std::string& Display() const { return display; }
    const std::string& Error() const { return error; }

  private:
    pid_t pid = -1;
    std::string display;
    std::string error;
};

}  // namespace sonotime::testing
