/*
 * Asks the kernel how well its clock is kept and words the answer for the user; if the call fails,
 * `known` stays false and Text() says so.
 */
#include "SystemClockStatus.h"

#include <sys/timex.h>

#include <cstdio>

namespace sonotime {

SystemClockStatus SystemClockStatus::Read() {
    SystemClockStatus status;
    timex kernel{};  // modes 0: only read
    const int state = adjtimex(&kernel);
    if (state < 0) {
        return status;
    }
    status.known = true;
    status.synchronised = state != TIME_ERROR && (kernel.status & STA_UNSYNC) == 0;
    // The kernel counts these errors in microseconds: 500 becomes 0.0005 s here and "0.5 ms" in
    // Text().
    status.estimatedErrorSeconds = kernel.esterror * 1e-6;
    status.maximumErrorSeconds = kernel.maxerror * 1e-6;
    return status;
}

std::string SystemClockStatus::Text() const {
    if (!known) {
        return "system clock, synchronisation unknown";
    }
    if (!synchronised) {
        return "system clock, not synchronised (as good as another crystal)";
    }
    char text[96];
    std::snprintf(text, sizeof text, "system clock, synchronised (estimated error %.1f ms)",
                  estimatedErrorSeconds * 1e3);
    return text;
}

}  // namespace sonotime
